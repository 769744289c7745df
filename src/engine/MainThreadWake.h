#pragma once
// Tells the main thread that something it polls has completed on another thread, so that the frame loop's
// wait between two frames ends early and the result is taken at once instead of at the next frame
// (FrameLoop::Run). Whoever completes work that a main-thread poll looks at (a transfer's end, a job on a
// worker) posts after publishing the result. A post while nobody waits is kept for the next wait; several
// posts before a wait count as one.
//
// Thread rules: Post from any thread; WaitUntil and Clear on the main thread.
#include <chrono>

namespace Engine::MainThreadWake {

void Post();
// Waits until a post or the deadline; true when woken by a post (which it consumes).
bool WaitUntil(std::chrono::steady_clock::time_point deadline);
// Forgets a pending post.
void Clear();

}  // namespace Engine::MainThreadWake
