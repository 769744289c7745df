#include "engine/FrameLoop.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Lifecycle.h"
#include "engine/PersistentSettings.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace Engine {

namespace {

struct LoopState {
  std::vector<std::pair<std::string, std::function<void()>>> earlySteps;
  bool paused = false;
};

LoopState& State() {
  static LoopState state;
  return state;
}

template <class F>
void ForEachRunning(const std::vector<Handle<Behaviour>>& behaviours, const char* callback, F&& call) {
  for (const auto& handle : behaviours) {
    Behaviour* behaviour = handle.Get();
    if (behaviour == nullptr || !behaviour->HasStarted() || !behaviour->IsActiveAndEnabled()) continue;
    Lifecycle::Call(behaviour, callback, [&] { call(*behaviour); });
  }
}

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

}  // namespace

void FrameLoop::RunFrame() {
  Time::BeginFrame();
  Input::BeginFrame();
  for (auto& [name, step] : State().earlySteps) Lifecycle::Call(nullptr, name, step);

  const std::vector<Handle<Behaviour>> behaviours = Lifecycle::Snapshot();
  for (const auto& handle : behaviours) {
    Behaviour* behaviour = handle.Get();
    if (behaviour == nullptr || behaviour->HasStarted() || !behaviour->IsActiveAndEnabled()) continue;
    behaviour->m_started = true;
    Lifecycle::Call(behaviour, "OnStart", [behaviour] { behaviour->OnStart(); });
  }
  ForEachRunning(behaviours, "OnUpdate", [](Behaviour& b) { b.OnUpdate(); });
  Routines::ResumeAfterUpdate();
  ForEachRunning(behaviours, "OnLateUpdate", [](Behaviour& b) { b.OnLateUpdate(); });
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
      nextFrame +=
          std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / fps));
      const auto now = SteadyClock::now();
      if (nextFrame > now) {
        std::this_thread::sleep_until(nextFrame);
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
  State().paused = paused;
  ForEachOnActiveObject("OnApplicationPause", [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

bool FrameLoop::IsPaused() {
  return State().paused;
}

void FrameLoop::AddEarlyFrameStep(std::string name, std::function<void()> step) {
  State().earlySteps.emplace_back(std::move(name), std::move(step));
}

void FrameLoop::Reset() {
  SceneManager::Reset();
  Routines::StopAll();
  ObjectLifetime::DestroyAll();
  Lifecycle::Clear();
  State() = LoopState{};
  Time::Reset();
  Application::Reset();
  Input::Reset();
  PersistentSettings::Close();
}

}  // namespace Engine
