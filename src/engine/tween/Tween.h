#pragma once
// A tween: something that runs over time, in loops, after an optional delay, and reports its progress
// through callbacks. Tweener (one value) and Sequence (tweens and callbacks on one timeline) derive from it.
//
// Timeline. A tween's place is its full position: the time played through all its loops, 0 .. loops ×
// duration (endless with loops = -1). Each loop plays the duration forwards; in yoyo loops every second loop
// plays backwards; incremental loops add the change once per loop. The position moves by the frame's delta
// (scaled by the tween's time scale) while the tween plays, and any control call moves it directly; moving
// from one place to another fires, in order: start (the first time it leaves its start, after the delay),
// update, step complete (once per loop boundary passed) and complete (at the end), or rewind (back at 0).
//
// Lifetime. Tweens are shared: the library keeps every active top-level tween until it is killed, a
// sequence keeps the tweens in it, and callers may keep their own reference. A killed tween stays a valid
// object whose control calls do nothing; killing drops its callbacks, so what they hold is released. A tween
// whose target object (SetTarget) is destroyed is killed quietly, without callbacks, by the next update.
// Main thread only.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <variant>

#include "engine/Object.h"
#include "engine/tween/Ease.h"

namespace Engine::Tweening {

enum class TweenType { Tweener, Sequence, Callback };
enum class LoopType { Restart, Yoyo, Incremental };
// Normal runs in the update step, Late in the late update step, Fixed in fixed steps of
// Tweens::fixedDeltaTime taken in the update step, Manual only through Tweens::ManualUpdate.
enum class UpdateType { Normal, Late, Fixed, Manual };

// A tween's id: none, a number or a text.
using TweenId = std::variant<std::monostate, std::int64_t, std::string>;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Callback = std::function<void()>;

  virtual ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  virtual TweenType Type() const = 0;

  // Settings. Loops, delay and the ease take effect from the next start; the rest at once.
  Tween& SetId(TweenId id);
  const TweenId& Id() const { return m_id; }
  Tween& SetTarget(const Object* target);
  ObjectId Target() const { return m_target; }
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1 loops for ever
  int Loops() const { return m_loops; }
  LoopType GetLoopType() const { return m_loopType; }
  Tween& SetDelay(float seconds);
  float Delay() const { return m_delay; }
  Tween& SetAutoKill(bool autoKill);
  bool AutoKill() const { return m_autoKill; }
  Tween& SetUpdate(UpdateType type, bool ignoreTimeScale = false);
  UpdateType GetUpdateType() const { return m_updateType; }
  bool IgnoresTimeScale() const { return m_ignoreTimeScale; }
  Tween& SetEase(Ease ease, float overshootOrAmplitude = std::numeric_limits<float>::quiet_NaN(),
                 float period = std::numeric_limits<float>::quiet_NaN());
  Tween& SetEase(EaseFunction ease);
  const EaseSettings& GetEase() const { return m_ease; }
  Tween& SetTimeScale(float scale);
  float TimeScale() const { return m_timeScale; }
  // Tweener settings; a sequence ignores them.
  Tween& SetRelative(bool relative = true);
  Tween& SetSpeedBased(bool speedBased = true);
  bool IsRelative() const { return m_relative; }
  bool IsSpeedBased() const { return m_speedBased; }

  Tween& OnStart(Callback callback);
  Tween& OnPlay(Callback callback);
  Tween& OnPause(Callback callback);
  Tween& OnUpdate(Callback callback);
  Tween& OnStepComplete(Callback callback);
  Tween& OnComplete(Callback callback);
  Tween& OnKill(Callback callback);
  Tween& OnRewind(Callback callback);

  // Control. A nested tween (inside a sequence) is driven by its sequence: control it through the sequence.
  void Play();
  void Pause();
  void TogglePause();
  void PlayForward();
  void PlayBackwards();
  void Flip();  // reverses the direction of play
  void Restart(bool includeDelay = true);
  void Rewind(bool includeDelay = true);
  // Jumps to the end (an endless tween to the end of its current loop) and completes.
  void Complete();
  // Jumps to `seconds` of the full position, then plays or pauses.
  void Goto(float seconds, bool andPlay = false);
  // Stops and releases the tween; with complete, it jumps to its end first.
  void Kill(bool complete = false);

  // State.
  bool IsActive() const { return !m_killed; }
  bool IsPlaying() const { return m_playing && !m_killed; }
  bool IsComplete() const { return m_complete; }
  bool IsBackwards() const { return m_backwards; }
  bool IsInitialized() const { return m_started; }
  bool IsNested() const { return m_nested; }
  // Kills without the kill callback (a destroyed target, a failing update).
  void KillQuietly();
  // The duration of one loop, or of all (infinity for endless loops).
  float Duration(bool includeLoops = true) const;
  float Elapsed(bool includeLoops = true) const;
  float ElapsedPercentage(bool includeLoops = true) const;  // 0..1
  float ElapsedDelay() const { return m_elapsedDelay; }
  int CompletedLoops() const { return m_complete ? m_loops : m_loop; }

 protected:
  Tween();

  // Reads start values and fixes the duration (speed-based tweens). False when the target is gone.
  virtual bool Startup() = 0;
  // Shows the tween moved from one place to another: `loop` is the loop index, `position` the time inside
  // it (0 .. duration, before yoyo reversal). A tweener shows only the end; a sequence walks the way.
  virtual void Render(int fromLoop, float fromPosition, int toLoop, float toPosition, bool callbacks) = 0;
  // Restores the state before the first start (restart, rewind): a tweener reads its start values again
  // on its next start only when it was created relative to where the target is then.
  virtual void ResetStartup() {}
  // Drops what the tween holds beyond its callbacks (getters and setters, nested tweens) once killed.
  virtual void ReleaseValues() {}

  // Makes the next move read start values again.
  void RequireStartup() { m_started = false; }
  // The time inside a loop after yoyo reversal.
  float LocalPosition(int loop, float position) const;
  // Runs a callback; an exception from it is reported on the error channel and does not stop the tween.
  void Fire(const Callback& callback);

  float m_duration = 0.0f;
  EaseSettings m_ease;
  bool m_relative = false;
  bool m_speedBased = false;

 private:
  friend class TweenManager;
  friend class Sequence;
  friend class Tweens;

  // The frame step: counts the delay down, then moves the full position by `delta` in the play direction.
  void Advance(float delta);
  // Moves to a full position, clamped to the tween's span; returns false when the tween could not start.
  bool MoveTo(double fullPosition, bool callbacks);
  double FullPosition() const;
  double FullDuration() const;
  void ReleaseCallbacks();
  void MarkKilled();

  TweenId m_id;
  ObjectId m_target;
  bool m_hasTarget = false;
  int m_loops = 1;
  LoopType m_loopType = LoopType::Restart;
  float m_delay = 0.0f;
  float m_elapsedDelay = 0.0f;
  bool m_autoKill = true;
  UpdateType m_updateType = UpdateType::Normal;
  bool m_ignoreTimeScale = false;
  float m_timeScale = 1.0f;

  // Callbacks live apart, made when the first is set: most tweens have none or one, and a small tween
  // keeps the per-frame pass over thousands of them in cache.
  struct Callbacks {
    Callback onStart, onPlay, onPause, onUpdate, onStepComplete, onComplete, onKill, onRewind;
  };
  Tween& Set(Callback Callbacks::*slot, Callback callback);
  const Callback& Get(Callback Callbacks::*slot) const;
  std::unique_ptr<Callbacks> m_callbacks;

  // State.
  int m_loop = 0;  // the loop the position is in; the last one once complete
  double m_position =
      0.0;  // inside the current loop; double, so that frames of 1/30 s add up to whole seconds
  bool m_started = false;
  bool m_startFired = false;
  bool m_playFired = false;
  bool m_playing = false;
  bool m_complete = false;
  bool m_backwards = false;
  bool m_killed = false;
  bool m_nested = false;
  int m_firing = 0;  // callbacks running: releasing them waits until they return
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace Engine::Tweening
