/*
 * Runs coroutines cooperatively from the engine loop. Routines::Start registers a routine and
 * resumes it at once; each co_await then goes through await_transform, which builds a wait, and
 * await_suspend, which stores that wait in the promise. The Resume passes read it there and
 * continue the routines whose wait holds. Finish destroys the coroutine frame, while RoutineState
 * stays shared by the running list, handles and awaiting routines, so the outcome can still be
 * read. Stopping during a pass only marks entries done; Prune removes them afterwards.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Time.h"

namespace Engine {

struct RoutineState {
  Routine::Handle handle;
  ObjectId owner;
  bool done = false;
  bool failed = false;
  // Set only around handle.resume(). A frame must not be destroyed while it executes, so a stop
  // arriving then becomes stopRequested.
  bool running = false;
  bool stopRequested = false;
  bool awaited = false;  // another routine waits for it and receives its exception
  std::exception_ptr error;
  std::shared_ptr<RoutineState> child;

  // Finish leaves the handle null, so this destroys only a frame that never finished.
  ~RoutineState() {
    if (handle) handle.destroy();
  }
};

namespace {

// Callers loop over a copy of this list: a resumed routine may start others, and the push_back
// would invalidate iterators. The copied pointers also keep the states alive.
std::vector<std::shared_ptr<RoutineState>>& Running() {
  static std::vector<std::shared_ptr<RoutineState>> running;
  return running;
}

std::string Describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Ends a routine once. done is set first, so a destructor of the routine's locals that stops the
// same routine again returns at the check above it. With stopped true no exception is collected,
// so failed stays false.
void Finish(RoutineState& state, bool stopped) {
  if (state.done) return;
  state.done = true;
  if (!stopped && state.handle) {
    // Copied out of the promise because the promise dies with the frame below.
    state.error = state.handle.promise().error;
    state.failed = static_cast<bool>(state.error);
    if (state.failed && !state.awaited) {
      Console::Write(LogType::Exception, "routine ended by an exception: " + Describe(state.error));
    }
  }
  // Destroying the frame runs the destructors of the routine's locals.
  if (state.handle) std::exchange(state.handle, {}).destroy();
  // Stopping a routine also stops the one it awaits. A child that is executing, for example one
  // that stops its own parent, is only marked, and Resume finishes it when it suspends.
  if (auto child = std::move(state.child)) {
    if (!child->running) {
      Finish(*child, true);
    } else {
      child->stopRequested = true;
    }
  }
}

void Resume(const std::shared_ptr<RoutineState>& state) {
  if (state->done || !state->handle) return;
  state->running = true;
  state->handle.resume();
  state->running = false;
  // Completion is tested before the stop request: a routine that reaches its end after being asked
  // to stop counts as finished, and its exception is kept.
  if (state->handle.done()) {
    Finish(*state, false);
  } else if (state->stopRequested) {
    Finish(*state, true);
  }
}

bool Holds(const WaitCondition& wait) {
  switch (wait.kind) {
    case WaitCondition::Kind::None:
    case WaitCondition::Kind::NextFrame:
    case WaitCondition::Kind::NextFrameOr:
      return true;
    case WaitCondition::Kind::Seconds:
      return Time::timeAsDouble() >= wait.until;
    case WaitCondition::Kind::RealtimeSeconds:
      return Time::realtimeSinceStartupAsDouble() >= wait.until;
    case WaitCondition::Kind::EndOfFrame:
      return false;
    case WaitCondition::Kind::Predicate:
      return wait.ready();
  }
  return true;
}

void Prune() {
  std::erase_if(Running(), [](const auto& state) { return state->done; });
}

// A routine started without an owner has a null id and is never ended here. An owner with a
// pending Destroy still resolves, so its routines go on until it is really destroyed.
bool OwnerGone(const RoutineState& state) {
  return state.owner && Object::Resolve(state.owner) == nullptr;
}

// In a frame, every wait is checked once, unless it was made in this frame or waits for the end of the
// frame. Between frames, only waits that may be checked at any moment are. A routine that ends may release
// a routine waiting for it that was checked before it in this pass; further passes resume those at once,
// so a chain of nested routines costs no frame per level. Only waits for a routine are checked again:
// other waits poll what they wait on, and some of those count their polls.
void ResumeReady(bool betweenFrames) {
  const int frame = Time::frameCount();
  bool anyEnded = false;
  // If A awaits B and B awaits C, the list order is A, B, C. When C ends in the first pass, B
  // resumes in the second and, if it ends too, A in the third.
  for (bool firstPass = true; firstPass || anyEnded; firstPass = false) {
    anyEnded = false;
    const auto snapshot = Running();
    for (const auto& state : snapshot) {
      if (state->done || !state->handle) continue;
      if (OwnerGone(*state)) {
        Finish(*state, true);
        continue;
      }
      const WaitCondition& wait = state->handle.promise().wait;
      const bool childEnded = state->child && state->child->done;
      if (!firstPass && !childEnded) continue;
      bool ready = false;
      if (betweenFrames) {
        ready = childEnded || (wait.betweenFrames && wait.ready && wait.ready());
      } else if (wait.kind != WaitCondition::Kind::EndOfFrame && wait.suspendedFrame < frame) {
        ready = Holds(wait);
      }
      if (ready) {
        Resume(state);
        anyEnded = anyEnded || state->done;
      }
    }
  }
  Prune();
}

}  // namespace

bool RoutineHandle::IsDone() const {
  return !m_state || m_state->done;
}
bool RoutineHandle::Failed() const {
  return m_state && m_state->failed;
}
void RoutineHandle::Stop() const {
  Routines::Stop(*this);
}

// True skips the suspension: a child that ended during its start, or a predicate that already
// holds, costs no frame. NextFrameOr always suspends, even if its condition is already met.
bool Routine::Suspend::await_ready() const noexcept {
  if (child) return child->done;
  switch (condition.kind) {
    case WaitCondition::Kind::Predicate:
      return condition.ready();
    default:
      return false;
  }
}

void Routine::Suspend::await_suspend(std::coroutine_handle<>) noexcept {
  promise->wait = condition;
  promise->wait.suspendedFrame = Time::frameCount();
  promise->state->child = child;
}

// A child that was stopped has not failed, so the awaiting routine simply continues.
void Routine::Suspend::await_resume() const {
  promise->state->child.reset();
  if (child && child->failed) std::rethrow_exception(child->error);
}

Routine::Suspend Routine::promise_type::await_transform(NextFrame) {
  return Suspend{this, WaitCondition{WaitCondition::Kind::NextFrame, 0.0, {}, 0}, nullptr};
}

Routine::Suspend Routine::promise_type::await_transform(NextFrameOr next) {
  WaitCondition condition{WaitCondition::Kind::NextFrameOr, 0.0, std::move(next.ready), 0};
  condition.betweenFrames = true;
  return Suspend{this, std::move(condition), nullptr};
}

Routine::Suspend Routine::promise_type::await_transform(WaitForEndOfFrame) {
  return Suspend{this, WaitCondition{WaitCondition::Kind::EndOfFrame, 0.0, {}, 0}, nullptr};
}

Routine::Suspend Routine::promise_type::await_transform(WaitForSeconds seconds) {
  // The deadline is fixed when the wait is made: at time 12.5, waiting 2 seconds gives 14.5, and
  // the first pass at or after that resumes the routine.
  return Suspend{this,
                 WaitCondition{WaitCondition::Kind::Seconds, Time::timeAsDouble() + seconds.seconds, {}, 0},
                 nullptr};
}

Routine::Suspend Routine::promise_type::await_transform(WaitForSecondsRealtime seconds) {
  return Suspend{this,
                 WaitCondition{WaitCondition::Kind::RealtimeSeconds,
                               Time::realtimeSinceStartupAsDouble() + seconds.seconds,
                               {},
                               0},
                 nullptr};
}

Routine::Suspend Routine::promise_type::await_transform(WaitUntil until) {
  return Predicate(std::move(until.predicate));
}

// The child gets the same owner, so it ends with it too.
Routine::Suspend Routine::promise_type::await_transform(Routine&& child) {
  const Object* owner = state->owner ? Object::Resolve(state->owner) : nullptr;
  RoutineHandle started = Routines::Start(std::move(child), owner);
  started.State()->awaited = true;
  return Suspend{
      this, WaitCondition{WaitCondition::Kind::Predicate, 0.0, [s = started.State()] { return s->done; }, 0},
      started.State()};
}

// Waiting through a handle makes no child link: stopping the waiter leaves the other routine
// running, and its exception is not rethrown here.
Routine::Suspend Routine::promise_type::await_transform(const RoutineHandle& handle) {
  return Predicate([handle] { return handle.IsDone(); });
}

Routine::Suspend Routine::promise_type::Predicate(std::function<bool()> ready) {
  return Suspend{this, WaitCondition{WaitCondition::Kind::Predicate, 0.0, std::move(ready), 0}, nullptr};
}

RoutineHandle Routines::Start(Routine routine, const Object* owner) {
  auto state = std::make_shared<RoutineState>();
  state->handle = routine.Release();
  if (!state->handle) {
    state->done = true;
    return RoutineHandle(state);
  }
  // Must precede Resume, since the awaits in the routine's body reach their state through the
  // promise.
  state->handle.promise().state = state.get();
  if (owner != nullptr) state->owner = owner->Id();
  Running().push_back(state);
  Resume(state);
  return RoutineHandle(state);
}

void Routines::Stop(const RoutineHandle& handle) {
  const auto& state = handle.State();
  if (!state || state->done) return;
  if (state->running) {
    state->stopRequested = true;  // the frame is destroyed once it has suspended
  } else {
    Finish(*state, true);
  }
}

void Routines::StopAllOf(const Object* owner) {
  if (owner == nullptr) return;
  const ObjectId id = owner->Id();
  const auto snapshot = Running();
  for (const auto& state : snapshot) {
    if (state->owner == id) Stop(RoutineHandle(state));
  }
}

void Routines::StopAll() {
  const auto snapshot = Running();
  for (const auto& state : snapshot) Stop(RoutineHandle(state));
  Prune();
}

std::size_t Routines::RunningCount() {
  return static_cast<std::size_t>(
      std::count_if(Running().begin(), Running().end(), [](const auto& state) { return !state->done; }));
}

void Routines::ResumeAfterUpdate() {
  ResumeReady(false);
}

void Routines::ResumeBetweenFrames() {
  ResumeReady(true);
}

// The frame number is not compared, so a wait made earlier in this frame ends in it. A routine
// that waits for the end of frame again is not revisited by this loop.
void Routines::ResumeAtEndOfFrame() {
  const auto snapshot = Running();
  for (const auto& state : snapshot) {
    if (state->done || !state->handle) continue;
    if (state->handle.promise().wait.kind == WaitCondition::Kind::EndOfFrame) Resume(state);
  }
  Prune();
}

}  // namespace Engine
