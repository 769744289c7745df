#pragma once
// Resumable routines: C++20 coroutines that the frame loop resumes when what they wait for has happened.
//
//   Engine::Routine Blink(Engine::GameObject* go) {
//     for (;;) {
//       co_await Engine::WaitForSeconds{0.5f};     // scaled time
//       go->SetActive(!go->ActiveSelf());
//     }
//   }
//   Engine::Routines::Start(Blink(go), ownerBehaviour);
//
// Awaitables: NextFrame, NextFrameOr (the next frame, or sooner once a predicate holds between frames),
// WaitForSeconds, WaitForSecondsRealtime, WaitForEndOfFrame, WaitUntil (a predicate), another Routine
// (started at once; its exception is rethrown in the awaiting routine), a RoutineHandle, and anything with
// an IsDone() member (taken by reference or by pointer / shared_ptr).
// A wait whose condition already holds does not suspend (NextFrameOr always does). A routine runs
// synchronously inside Start until its first suspension. Waits are checked once per frame after the update
// step (end-of-frame waits at the end of the frame); a routine suspended during a frame is resumed in a
// later frame at the earliest, except for waits on work completed by another thread:
// Between frames, when another thread posts a completion (engine/MainThreadWake.h), the frame loop checks
// again the waits that may be polled at any moment: NextFrameOr's predicate, and pollables that say so with
// a member `bool PollableBetweenFrames() const` returning true (their IsDone must change nothing by being
// asked; a pollable that counts its polls does not say so). A routine resumed there goes on in the same
// frame: no frame count, clock value or behaviour callback moves.
// A routine awaiting another routine (a child) goes on in the frame in which the child ends.
// An exception escaping a routine ends it and is written to the error channel (unless a routine awaits
// it). A routine with an owner stops when the owner is destroyed or its object becomes inactive.
// Main thread only.
#include <concepts>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/Object.h"

namespace Engine {

struct NextFrame {};
// Resumes in the next frame, or between frames as soon as `ready` holds after a completion was posted.
struct NextFrameOr {
  std::function<bool()> ready;
};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  float seconds = 0.0f;
};
struct WaitForSecondsRealtime {
  float seconds = 0.0f;
};
struct WaitUntil {
  std::function<bool()> predicate;
};

struct RoutineState;
class Routine;

// A started routine: lets the starter poll or stop it. Copies refer to the same routine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> state) : m_state(std::move(state)) {}
  bool IsDone() const;
  bool Failed() const;  // ended by an exception
  void Stop() const;
  explicit operator bool() const { return static_cast<bool>(m_state); }
  const std::shared_ptr<RoutineState>& State() const { return m_state; }

 private:
  std::shared_ptr<RoutineState> m_state;
};

template <class T>
concept Pollable = requires(const T& t) {
  { t.IsDone() } -> std::convertible_to<bool>;
};

template <class T>
concept PollablePointer = requires(const T& t) {
  { t->IsDone() } -> std::convertible_to<bool>;
};

template <class T>
concept SaysIfPollableBetweenFrames = requires(const T& t) {
  { t.PollableBetweenFrames() } -> std::convertible_to<bool>;
};

struct WaitCondition {
  enum class Kind { None, NextFrame, NextFrameOr, Seconds, RealtimeSeconds, EndOfFrame, Predicate };
  Kind kind = Kind::None;
  double until = 0.0;
  std::function<bool()> ready;
  int suspendedFrame = 0;
  bool betweenFrames = false;  // `ready` is also checked between frames
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  // Suspends the routine with a wait condition, unless the condition already holds.
  struct Suspend {
    promise_type* promise;
    WaitCondition condition;
    std::shared_ptr<RoutineState> child;  // set when waiting for another routine
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const;
  };

  struct promise_type {
    WaitCondition wait;
    std::exception_ptr error;
    RoutineState* state = nullptr;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    Suspend await_transform(NextFrame);
    Suspend await_transform(NextFrameOr next);
    Suspend await_transform(WaitForEndOfFrame);
    Suspend await_transform(WaitForSeconds seconds);
    Suspend await_transform(WaitForSecondsRealtime seconds);
    Suspend await_transform(WaitUntil until);
    Suspend await_transform(Routine&& child);
    Suspend await_transform(const RoutineHandle& handle);
    template <Pollable T>
    Suspend await_transform(T& pollable) {
      Suspend suspend = Predicate([&pollable] { return static_cast<bool>(pollable.IsDone()); });
      if constexpr (SaysIfPollableBetweenFrames<T>) {
        suspend.condition.betweenFrames = static_cast<bool>(pollable.PollableBetweenFrames());
      }
      return suspend;
    }
    template <PollablePointer T>
    Suspend await_transform(T pointer) {
      Suspend suspend =
          Predicate([pointer] { return pointer == nullptr || static_cast<bool>(pointer->IsDone()); });
      if constexpr (SaysIfPollableBetweenFrames<std::remove_cvref_t<decltype(*pointer)>>) {
        suspend.condition.betweenFrames =
            pointer != nullptr && static_cast<bool>(pointer->PollableBetweenFrames());
      }
      return suspend;
    }

   private:
    Suspend Predicate(std::function<bool()> ready);
  };

  Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (m_handle) m_handle.destroy();
      m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (m_handle) m_handle.destroy();
  }

  Handle Release() { return std::exchange(m_handle, {}); }

 private:
  explicit Routine(Handle handle) : m_handle(handle) {}
  Handle m_handle;
};

class Routines {
 public:
  // Starts a routine; it runs until its first suspension before Start returns. With an owner (a
  // behaviour), the routine stops when the owner is destroyed or deactivated.
  static RoutineHandle Start(Routine routine, const Object* owner = nullptr);
  static void Stop(const RoutineHandle& handle);
  static void StopAllOf(const Object* owner);
  static void StopAll();
  static std::size_t RunningCount();

  // Frame loop steps.
  static void ResumeAfterUpdate();
  static void ResumeAtEndOfFrame();
  // Between frames, after another thread posted a completion: resumes the routines whose wait may be
  // checked between frames and now holds, and those awaiting a routine that has ended.
  static void ResumeBetweenFrames();
};

}  // namespace Engine
