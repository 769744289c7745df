#pragma once
// The one background thread that reads bundle tables and decodes assets for the asynchronous loads whose
// work is worth a hand-over. Jobs run in the order posted. A job must only touch data it owns or shares
// through its own locks: results are taken on the main thread by whoever polls the request; after each job
// the main thread is woken (engine/MainThreadWake.h), so a result can be taken between frames. The thread
// starts with the first job and is joined at process exit after the queued jobs have run. It sleeps whenever
// the queue is empty: results are taken once a frame or on a wake, so a next job seldom follows soon enough
// to be worth staying awake for.
#include <functional>

namespace Engine::BackgroundWorker {

void Post(std::function<void()> job);

}  // namespace Engine::BackgroundWorker
