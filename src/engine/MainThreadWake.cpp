#include "engine/MainThreadWake.h"

#include <condition_variable>
#include <mutex>

namespace Engine::MainThreadWake {
namespace {

struct State {
  std::mutex mutex;
  std::condition_variable wake;
  bool posted = false;  // under mutex
};

// Never destroyed: the HTTP thread and the workers may still post while the process's static objects are
// being torn down after main returns.
State& Shared() {
  static State* const state = new State;
  return *state;
}

}  // namespace

void Post() {
  State& state = Shared();
  {
    std::lock_guard lock(state.mutex);
    state.posted = true;
  }
  state.wake.notify_one();
}

bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
  State& state = Shared();
  std::unique_lock lock(state.mutex);
  if (!state.wake.wait_until(lock, deadline, [&state] { return state.posted; })) return false;
  state.posted = false;
  return true;
}

void Clear() {
  State& state = Shared();
  std::lock_guard lock(state.mutex);
  state.posted = false;
}

}  // namespace Engine::MainThreadWake
