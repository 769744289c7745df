/*
 * Carries work to the main thread through two locked queues, one immediate and one timed, and
 * sends background jobs to the shared pool under a slot count. The two locks are never held
 * together, so they need no order.
 */
#include "core/Loom.h"

#include <chrono>
#include <thread>

#include "core/ThreadPool.h"
#include "engine/Time.h"

namespace HarlGame {

void Loom::QueueOnMainThread(Action taction, std::any tparam) {
  QueueOnMainThread(std::move(taction), std::move(tparam), 0.0f);
}

Loom::Loom() {
  s_mainThread = std::this_thread::get_id();  // components are made on the main thread
}

bool Loom::OnMainThread() {
  const std::thread::id main = s_mainThread.load();
  // Before the component exists the caller is the main thread by contract.
  return main == std::thread::id() || main == std::this_thread::get_id();
}

void Loom::QueueOnMainThread(Action taction, std::any tparam, float time) {
  const bool onMainThread = OnMainThread();
  if (onMainThread) instance();  // makes sure the component exists
  if (time == 0.0f) {
    std::lock_guard lock(s_actionsLock);
    _actions.push_back({std::move(taction), std::move(tparam)});
  } else if (onMainThread) {
    std::lock_guard lock(s_delayedLock);
    _delayed.push_back({Engine::Time::time() + time, std::move(taction), std::move(tparam)});
  } else {
    // The engine clock may not be read on this thread, so the bare delay is stored until
    // StampDelays adds the time.
    std::lock_guard lock(s_delayedLock);
    _unstamped.push_back({time, std::move(taction), std::move(tparam)});
  }
}

void Loom::RunAsync(std::function<void()> a) {
  // Check and count in one step, so that two callers cannot both take the last slot.
  int running = s_numThreads.load();
  // A failed exchange, which may be spurious, reloads running, so the limit is tested again before
  // each retry. With 7 running, success claims the eighth slot.
  while (running >= maxThreads || !s_numThreads.compare_exchange_weak(running, running + 1)) {
    if (running >= maxThreads) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      running = s_numThreads.load();
    }
  }
  Core::ThreadPool::Shared().Submit([job = std::move(a)] {
    try {
      job();
    } catch (...) {
      // Background jobs report nothing, by contract.
    }
    // Sits after the catch so that a throwing job still gives its slot back.
    --s_numThreads;
  });
}

void Loom::OnUpdate() {
  {
    std::lock_guard lock(s_actionsLock);
    // Drops leftovers from a pass that an exception cut short. After the swap, work queued by a
    // callback waits in _actions for the next frame.
    _currentActions.clear();
    _currentActions.swap(_actions);
  }
  for (auto& item : _currentActions) item.action(item.param);
  _currentActions.clear();

  {
    const float now = Engine::Time::time();
    std::lock_guard lock(s_delayedLock);
    // Stamping before the scan lets an item with a negative delay run in this pass; a delay of 2
    // stamped at 10 falls due at 12.
    StampDelays(now);
    _currentDelayed.clear();
    for (auto& item : _delayed) {
      if (item.time <= now) _currentDelayed.push_back(item);
    }
    // Uses the same now under the same lock as the copy loop, so exactly the copied items are
    // removed. They run in queue order, not by due time.
    std::erase_if(_delayed, [now](const DelayedQueueItem& item) { return item.time <= now; });
  }
  for (auto& item : _currentDelayed) item.action(item.param);
  _currentDelayed.clear();
}

void Loom::StampDelays(float now) {
  for (auto& item : _unstamped) {
    item.time += now;
    _delayed.push_back(std::move(item));
  }
  _unstamped.clear();
}

void Loom::OnDestroy() {
  {
    std::lock_guard lock(s_actionsLock);
    _actions.clear();
  }
  std::lock_guard lock(s_delayedLock);
  _delayed.clear();
  _unstamped.clear();
}

}  // namespace HarlGame
