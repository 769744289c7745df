#include "core/Loom.h"

#include <chrono>
#include <thread>

#include "core/ThreadPool.h"
#include "engine/Time.h"

namespace HarlGame {

void Loom::QueueOnMainThread(Action taction, std::any tparam) {
  QueueOnMainThread(std::move(taction), std::move(tparam), 0.0f);
}

void Loom::QueueOnMainThread(Action taction, std::any tparam, float time) {
  instance();  // makes sure the component exists
  if (time == 0.0f) {
    std::lock_guard lock(s_actionsLock);
    _actions.push_back({std::move(taction), std::move(tparam)});
  } else {
    std::lock_guard lock(s_delayedLock);
    _delayed.push_back({Engine::Time::time() + time, std::move(taction), std::move(tparam)});
  }
}

void Loom::RunAsync(std::function<void()> a) {
  while (s_numThreads.load() >= maxThreads) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ++s_numThreads;
  Core::ThreadPool::Shared().Submit([job = std::move(a)] {
    try {
      job();
    } catch (...) {
      // Background jobs report nothing, by contract.
    }
    --s_numThreads;
  });
}

void Loom::OnUpdate() {
  {
    std::lock_guard lock(s_actionsLock);
    _currentActions.clear();
    _currentActions.swap(_actions);
  }
  for (auto& item : _currentActions) item.action(item.param);
  _currentActions.clear();

  {
    const float now = Engine::Time::time();
    std::lock_guard lock(s_delayedLock);
    _currentDelayed.clear();
    for (auto& item : _delayed) {
      if (item.time <= now) _currentDelayed.push_back(item);
    }
    std::erase_if(_delayed, [now](const DelayedQueueItem& item) { return item.time <= now; });
  }
  for (auto& item : _currentDelayed) item.action(item.param);
  _currentDelayed.clear();
}

void Loom::OnDestroy() {
  {
    std::lock_guard lock(s_actionsLock);
    _actions.clear();
  }
  std::lock_guard lock(s_delayedLock);
  _delayed.clear();
}

}  // namespace HarlGame
