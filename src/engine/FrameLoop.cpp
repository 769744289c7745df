/*
 * Drives the program frame by frame from shared lists of steps and from snapshots of the tracked
 * behaviours. Run repeats RunFrame, takes results from other threads while it waits for the next
 * deadline, and ends with Shutdown. Subsystem steps and behaviour callbacks go through
 * Lifecycle::Call, so one that throws is reported and the next still runs. Reset clears the early
 * and completion steps, but installed stages survive it and only have their reset functions
 * called.
 */
#include "engine/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Lifecycle.h"
#include "engine/MainThreadWake.h"
#include "engine/PersistentSettings.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace Engine {

namespace {

struct CompletionStep {
  Handle<Behaviour> owner;
  std::string name;
  std::function<void()> step;
};

struct LoopState {
  std::vector<std::pair<std::string, std::function<void()>>> earlySteps;
  std::vector<CompletionStep> completionSteps;
  bool paused = false;
};

LoopState& Loop() {
  static LoopState state;
  return state;
}

struct StageEntry {
  FrameStage stage;
  std::string name;
  std::function<void()> step;
  std::function<void()> reset;
};

// Kept apart from LoopState: Reset() clears that, while stages stay installed.
std::vector<StageEntry>& Stages() {
  static std::vector<StageEntry> stages;
  return stages;
}

void RunStage(FrameStage stage) {
  for (const StageEntry& entry : Stages()) {
    if (entry.stage == stage) Lifecycle::Call(nullptr, entry.name, entry.step);
  }
}

// Each behaviour is checked again just before its call, because an earlier callback in the same
// pass may have destroyed or disabled it. One that has not started is passed over, so OnUpdate
// does not come before OnStart.
template <class F>
void ForEachRunning(const std::vector<Handle<Behaviour>>& behaviours, const char* callback, F&& call) {
  for (const auto& handle : behaviours) {
    Behaviour* behaviour = handle.Get();
    if (behaviour == nullptr || !behaviour->HasStarted() || !behaviour->IsActiveAndEnabled()) continue;
    Lifecycle::Call(behaviour, callback, [&] { call(*behaviour); });
  }
}

// Needs only an active object: behaviours that are disabled or not yet started are called too,
// unlike in ForEachRunning.
template <class F>
void ForEachOnActiveObject(const char* callback, F&& call) {
  for (const auto& handle : Lifecycle::Snapshot()) {
    Behaviour* behaviour = handle.Get();
    if (behaviour == nullptr || behaviour->GetGameObject() == nullptr ||
        !behaviour->GetGameObject()->ActiveInHierarchy()) {
      continue;
    }
    Lifecycle::Call(behaviour, callback, [&] { call(*behaviour); });
  }
}

// Between frames: what other threads have completed is taken in the frame that has just run.
void TakeCompletions() {
  auto& steps = Loop().completionSteps;
  std::erase_if(steps, [](const CompletionStep& entry) { return !entry.owner; });
  // By index: a step may add another, which runs from the next pass on.
  for (std::size_t i = 0, count = steps.size(); i < count; ++i) {
    Behaviour* owner = steps[i].owner.Get();
    // A step whose owner is disabled is skipped but kept, and runs again once the owner is
    // enabled.
    if (owner == nullptr || !owner->HasStarted() || !owner->IsActiveAndEnabled()) continue;
    // Copied, because a step that adds another can reallocate the vector and move the function
    // away while it is running.
    const std::function<void()> step = steps[i].step;
    Lifecycle::Call(owner, steps[i].name, step);
  }
  Routines::ResumeBetweenFrames();
  ObjectLifetime::ProcessPendingDestroys();
}

}  // namespace

void FrameLoop::RunFrame() {
  Time::BeginFrame();
  RunStage(FrameStage::Input);
  for (auto& [name, step] : Loop().earlySteps) Lifecycle::Call(nullptr, name, step);

  // One snapshot serves the rest of the frame, so a behaviour created after this point waits for
  // the next frame, for OnStart and updates alike.
  const std::vector<Handle<Behaviour>> behaviours = Lifecycle::Snapshot();
  for (const auto& handle : behaviours) {
    Behaviour* behaviour = handle.Get();
    if (behaviour == nullptr || behaviour->HasStarted() || !behaviour->IsActiveAndEnabled()) continue;
    // Set before the call, so an OnStart that throws is not tried again and the behaviour still
    // gets its updates.
    behaviour->m_started = true;
    Lifecycle::Call(behaviour, "OnStart", [behaviour] { behaviour->OnStart(); });
  }
  ForEachRunning(behaviours, "OnUpdate", [](Behaviour& b) { b.OnUpdate(); });
  Routines::ResumeAfterUpdate();
  ForEachRunning(behaviours, "OnLateUpdate", [](Behaviour& b) { b.OnLateUpdate(); });
  RunStage(FrameStage::Layout);
  RunStage(FrameStage::Render);
  Routines::ResumeAtEndOfFrame();
  ForEachRunning(behaviours, "OnEndOfFrame", [](Behaviour& b) { b.OnEndOfFrame(); });
  ObjectLifetime::ProcessPendingDestroys();
}

std::int64_t FrameLoop::Run(const RunOptions& options) {
  using SteadyClock = std::chrono::steady_clock;
  const auto started = SteadyClock::now();
  auto nextFrame = started;
  std::int64_t frames = 0;
  while (!Application::IsQuitRequested()) {
    if (options.maxFrames >= 0 && frames >= options.maxFrames) break;
    if (options.maxSeconds >= 0.0 &&
        std::chrono::duration<double>(SteadyClock::now() - started).count() >= options.maxSeconds) {
      break;
    }
    RunFrame();
    ++frames;
    const int fps = Application::targetFrameRate();
    if (options.paced && fps > 0) {
      // Deadlines advance from the previous deadline, not from the moment the wait ended, so small
      // oversleeps do not add up. At 50 fps the period is 20 ms: a first frame of 5 ms waits until
      // 20, and the next deadline is 40. A first frame of 50 ms has missed 20, so counting
      // restarts from 50.
      nextFrame +=
          std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / fps));
      const auto now = SteadyClock::now();
      if (nextFrame > now) {
        while (!Application::IsQuitRequested() && MainThreadWake::WaitUntil(nextFrame)) TakeCompletions();
      } else {
        nextFrame = now;  // a slow frame does not make the next ones run back to back
      }
    }
  }
  Shutdown();
  return frames;
}

void FrameLoop::Shutdown() {
  ForEachOnActiveObject("OnApplicationQuit", [](Behaviour& b) { b.OnApplicationQuit(); });
  SceneManager::UnloadAll();
  Routines::StopAll();
  ObjectLifetime::DestroyAll();
}

void FrameLoop::SetPaused(bool paused) {
  // Stored first, so a callback that asks IsPaused sees the new value.
  Loop().paused = paused;
  ForEachOnActiveObject("OnApplicationPause", [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

bool FrameLoop::IsPaused() {
  return Loop().paused;
}

void FrameLoop::AddEarlyFrameStep(std::string name, std::function<void()> step) {
  Loop().earlySteps.emplace_back(std::move(name), std::move(step));
}

void FrameLoop::AddCompletionStep(const Behaviour& owner, std::string name, std::function<void()> step) {
  Loop().completionSteps.push_back({Handle<Behaviour>(&owner), std::move(name), std::move(step)});
}

void FrameLoop::InstallStage(FrameStage stage, std::string name, std::function<void()> step,
                             std::function<void()> reset) {
  auto& stages = Stages();
  auto it = std::find_if(stages.begin(), stages.end(), [&](const StageEntry& e) { return e.name == name; });
  StageEntry entry{stage, std::move(name), std::move(step), std::move(reset)};
  // The match is by name alone: a replaced entry keeps its position in the list even if its stage
  // differs, and its old reset is not called.
  if (it != stages.end()) {
    *it = std::move(entry);
  } else {
    stages.push_back(std::move(entry));
  }
}

// Objects are destroyed first, so any step or behaviour registered during their destruction is
// wiped by the clears that follow.
void FrameLoop::Reset() {
  SceneManager::Reset();
  Routines::StopAll();
  ObjectLifetime::DestroyAll();
  Lifecycle::Clear();
  Loop() = LoopState{};
  MainThreadWake::Clear();
  Time::Reset();
  Application::Reset();
  for (const StageEntry& entry : Stages()) {
    if (entry.reset) entry.reset();
  }
  PersistentSettings::Close();
}

}  // namespace Engine
