#pragma once
// A main-thread work queue. Any thread may queue a callback for the main thread, at once (next frame) or
// after a delay in engine time; the Loom component runs the due callbacks in its per-frame update, outside
// the locks, so callbacks may queue more work. RunAsync runs a job on the thread pool, at most maxThreads
// (8) at a time: the caller waits (100 ms steps) while that many run. Errors of background jobs are
// swallowed; an error of a queued callback ends that frame's pass and drops the rest taken for it.
//
// The queues are process-wide and guarded by their own locks. Only the main thread (the one that made the
// component) resolves the component or reads the engine clock: a delayed item queued on another thread
// keeps its delay and is given its due time by the next pass on the main thread. The first call creates
// the component and must come from the main thread.
#include <any>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/BehaviourSingleton.h"

namespace HarlGame {

class Loom : public Core::BehaviourSingleton<Loom> {
 public:
  const char* TypeName() const override { return "Loom"; }

  using Action = std::function<void(std::any)>;

  static void QueueOnMainThread(Action taction, std::any tparam);
  // A time of exactly 0 queues for the next frame; anything else (negative included) runs in the first
  // frame whose engine time has reached now + time.
  static void QueueOnMainThread(Action taction, std::any tparam, float time);
  static void RunAsync(std::function<void()> a);

  static inline int maxThreads = 8;
  static int numThreads() { return s_numThreads.load(); }

  Loom();
  void OnUpdate() override;
  // Work still queued when the component goes (the application ends) is dropped with it.
  void OnDestroy() override;

 private:
  struct NoDelayedQueueItem {
    Action action;
    std::any param;
  };
  struct DelayedQueueItem {
    float time;
    Action action;
    std::any param;
  };

  static bool OnMainThread();
  // Moves the items queued off the main thread into _delayed, due their delay after `now`.
  static void StampDelays(float now);

  static inline std::atomic<int> s_numThreads{0};
  static inline std::atomic<std::thread::id> s_mainThread{};
  static inline std::mutex s_actionsLock;
  static inline std::vector<NoDelayedQueueItem> _actions;
  static inline std::mutex s_delayedLock;
  static inline std::vector<DelayedQueueItem> _delayed;
  static inline std::vector<DelayedQueueItem> _unstamped;  // `time` holds the delay; under s_delayedLock

  // Main thread only; reused every frame.
  std::vector<DelayedQueueItem> _currentDelayed;
  std::vector<NoDelayedQueueItem> _currentActions;
};

}  // namespace HarlGame
