#pragma once
// The engine loop. One frame runs these steps in order:
//   time (the clock is sampled) -> input stage (the fed state is published) -> frame steps added by
//   subsystems -> start (behaviours that are new and enabled) -> update -> routines -> late update -> layout
//   stage (UI layout and mesh rebuilds) -> render stage -> end of frame (routines waiting for it, then
//   OnEndOfFrame) -> deferred destruction.
// The stages belong to the engine folders above the root (input, UI, rendering), which install them; the
// root knows none of them.
// Run() repeats frames, pacing them to Application::targetFrameRate unless pacing is off (headless mode
// runs frames back to back), until a quit is requested or a frame/time limit is reached, then shuts down:
// OnApplicationQuit to every behaviour, then every scene (the persistent one too) is destroyed.
// While a paced loop waits for the next frame, a completion posted by another thread
// (engine/MainThreadWake.h) is taken at once, in the frame that has just run: the completion steps run,
// then the routines whose wait may be checked between frames (engine/Routine.h), then the destructions they
// asked for; then the loop waits out the rest of the period. No frame begins there: the clock, the frame
// count and every behaviour callback stay as they are.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

namespace Engine {

class Behaviour;

struct RunOptions {
  std::int64_t maxFrames = -1;  // stop after this many frames; -1 for no limit
  double maxSeconds = -1.0;     // stop after this much real time; negative for no limit
  bool paced = true;            // sleep to the target frame rate
};

enum class FrameStage { Input, Layout, Render };

class FrameLoop {
 public:
  static void RunFrame();
  // Runs frames until quit or a limit, then Shutdown(). Returns the number of frames run.
  static std::int64_t Run(const RunOptions& options);
  // The quit path: OnApplicationQuit to every behaviour of an active object, then everything is destroyed.
  static void Shutdown();
  // Tells every behaviour of an active object that the application was paused (true) or resumed (false).
  static void SetPaused(bool paused);
  static bool IsPaused();

  // Subsystem steps that run after the input stage and before the start step, in the order added.
  static void AddEarlyFrameStep(std::string name, std::function<void()> step);
  // A step that takes the results of work completed on other threads, run between frames whenever a
  // completion is posted (its owner's per-frame update takes them in the frames). It runs while `owner` is
  // started, active and enabled, and is dropped once the owner is destroyed.
  static void AddCompletionStep(const Behaviour& owner, std::string name, std::function<void()> step);

  // A stage's steps run in the order installed. An installation outlives Reset(), which calls its `reset`
  // (so an engine folder installs itself once per process); installing a name again replaces that entry.
  static void InstallStage(FrameStage stage, std::string name, std::function<void()> step,
                           std::function<void()> reset = {});

  // Everything back to a fresh process: objects, scenes, routines, clock, application settings.
  static void Reset();
};

}  // namespace Engine
