/*
 * Holds the timing, control and callback logic shared by the tweens. Advance turns frame time into
 * a position, and MoveTo does the real work: it starts the tween on first use, splits the position
 * into loop and time within the loop, calls Render, then fires callbacks. Controls such as Rewind,
 * Goto and Complete also go through MoveTo. User code can kill the tween at nearly every step, so
 * m_killed is checked again after such calls, and m_firing delays the release of callbacks and
 * values until the outermost call returns.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "engine/Console.h"

namespace Engine::Tweening {

Tween::Tween() = default;
Tween::~Tween() = default;

Tween& Tween::SetId(TweenId id) {
  m_id = std::move(id);
  return *this;
}

// Only the id is stored, so the tween neither keeps the object alive nor holds a pointer to it.
Tween& Tween::SetTarget(const Object* target) {
  m_target = target != nullptr ? target->Id() : ObjectId{};
  m_hasTarget = target != nullptr;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (m_started) return *this;
  // Inside a sequence a tween cannot loop for ever: the sequence would never end.
  m_loops = loops < 0 ? (m_nested ? 1 : -1) : std::max(loops, 1);
  m_loopType = type;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (!m_started) m_delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  m_autoKill = autoKill;
  return *this;
}

Tween& Tween::SetUpdate(UpdateType type, bool ignoreTimeScale) {
  m_updateType = type;
  m_ignoreTimeScale = ignoreTimeScale;
  return *this;
}

Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
  // Replacing the whole struct also drops a custom function set earlier.
  m_ease = EaseSettings{ease, overshootOrAmplitude, period, {}};
  return *this;
}

Tween& Tween::SetEase(EaseFunction ease) {
  // Braced initializers are evaluated left to right, so the test of ease runs before the move
  // empties it. An empty function falls back to Linear.
  m_ease = EaseSettings{ease ? Ease::Custom : Ease::Linear, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::quiet_NaN(), std::move(ease)};
  return *this;
}

Tween& Tween::SetTimeScale(float scale) {
  // Direction is kept in m_backwards, so a negative scale becomes 0 and does not reverse the
  // tween.
  m_timeScale = std::max(0.0f, scale);
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (!m_started) m_relative = relative;
  return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
  if (!m_started) m_speedBased = speedBased;
  return *this;
}

Tween& Tween::OnStart(Callback callback) {
  return Set(&Callbacks::onStart, std::move(callback));
}
Tween& Tween::OnPlay(Callback callback) {
  return Set(&Callbacks::onPlay, std::move(callback));
}
Tween& Tween::OnPause(Callback callback) {
  return Set(&Callbacks::onPause, std::move(callback));
}
Tween& Tween::OnUpdate(Callback callback) {
  return Set(&Callbacks::onUpdate, std::move(callback));
}
Tween& Tween::OnStepComplete(Callback callback) {
  return Set(&Callbacks::onStepComplete, std::move(callback));
}
Tween& Tween::OnComplete(Callback callback) {
  return Set(&Callbacks::onComplete, std::move(callback));
}
Tween& Tween::OnKill(Callback callback) {
  return Set(&Callbacks::onKill, std::move(callback));
}
Tween& Tween::OnRewind(Callback callback) {
  return Set(&Callbacks::onRewind, std::move(callback));
}

// The callback block is allocated when the first real callback is set, so a tween without
// callbacks carries only a null pointer. Clearing a slot that was never set allocates nothing.
Tween& Tween::Set(Callback Callbacks::*slot, Callback callback) {
  if (!m_callbacks) {
    if (!callback) return *this;
    m_callbacks = std::make_unique<Callbacks>();
  }
  (*m_callbacks).*slot = std::move(callback);
  return *this;
}

const Tween::Callback& Tween::Get(Callback Callbacks::*slot) const {
  static const Callback none;
  return m_callbacks ? (*m_callbacks).*slot : none;
}

void Tween::Play() {
  if (m_killed || m_nested || m_playing) return;
  if (m_complete && !m_backwards) return;  // nothing left to play forwards
  m_playing = true;
  // Tells Advance that onPlay has already fired, so the first frame does not fire it again.
  m_playFired = true;
  Fire(Get(&Callbacks::onPlay));
}

void Tween::Pause() {
  if (m_killed || m_nested || !m_playing) return;
  m_playing = false;
  Fire(Get(&Callbacks::onPause));
}

void Tween::TogglePause() {
  if (m_playing) {
    Pause();
  } else {
    Play();
  }
}

void Tween::PlayForward() {
  if (m_killed || m_nested) return;
  m_backwards = false;
  Play();
}

void Tween::PlayBackwards() {
  if (m_killed || m_nested) return;
  // The direction is stored even when the tween stands at 0 and has nothing to play back.
  m_backwards = true;
  if (FullPosition() <= 0.0) return;
  Play();
}

void Tween::Flip() {
  if (!m_killed && !m_nested) m_backwards = !m_backwards;
}

void Tween::Restart(bool includeDelay) {
  if (m_killed || m_nested) return;
  Rewind(includeDelay);
  m_backwards = false;
  Play();
}

void Tween::Rewind(bool includeDelay) {
  if (m_killed || m_nested) return;
  // A tween that has not started is left alone, since MoveTo would start it and read its start
  // values too early.
  if (m_started) MoveTo(0.0, false);
  if (m_killed) return;
  // MoveTo has already updated this, but for a zero duration position 0 is also the end, so it
  // reports completion. Without the reset, Play would refuse to run forwards.
  m_complete = false;
  m_playing = false;
  if (includeDelay) m_elapsedDelay = 0.0f;
  ResetStartup();
  Fire(Get(&Callbacks::onRewind));
}

void Tween::Complete() {
  if (m_killed || m_nested) return;
  // An endless tween has no last loop, so it goes to the end of the current one: in loop 2 with a
  // duration of 3 the target is 9. MoveTo does not treat that as completion, which is why playing
  // is stopped by hand below.
  const double end = m_loops < 0 ? (m_loop + 1.0) * m_duration : FullDuration();
  m_backwards = false;
  MoveTo(end, true);
  if (m_loops < 0 && !m_killed) m_playing = false;
}

void Tween::Goto(float seconds, bool andPlay) {
  if (m_killed || m_nested) return;
  // Jumping counts the delay as spent. The seconds run across loops: with a duration of 2 and at
  // least three loops, 5 lands in loop 2 at 1.
  m_elapsedDelay = m_delay;
  MoveTo(std::max(0.0f, seconds), false);
  if (m_killed) return;
  if (andPlay) {
    Play();
  } else {
    m_playing = false;
  }
}

void Tween::Kill(bool complete) {
  if (m_killed || m_nested) return;
  if (complete && !m_nested) {
    m_autoKill = false;  // the kill below is the one that counts
    Complete();
    if (m_killed) return;
  }
  // Marking comes before onKill, so a Kill from inside that callback returns at once and onKill
  // fires a single time.
  MarkKilled();
  Fire(Get(&Callbacks::onKill));
  // Fire returns early when there is no onKill, so the release is needed here too. With one set it
  // may run twice, so ReleaseValues has to accept repeated calls.
  ReleaseCallbacks();
}

// Unlike Kill, this works on nested tweens; a sequence uses it to end its children.
void Tween::KillQuietly() {
  if (m_killed) return;
  MarkKilled();
  ReleaseCallbacks();
}

void Tween::MarkKilled() {
  m_killed = true;
  m_playing = false;
}

void Tween::ReleaseCallbacks() {
  if (m_firing > 0) return;  // the outermost Fire releases them once the running callback returns
  m_callbacks.reset();
  ReleaseValues();
}

float Tween::Duration(bool includeLoops) const {
  if (!includeLoops) return m_duration;
  if (m_loops < 0) return std::numeric_limits<float>::infinity();
  return m_duration * static_cast<float>(m_loops);
}

float Tween::Elapsed(bool includeLoops) const {
  return static_cast<float>(includeLoops ? FullPosition() : m_position);
}

float Tween::ElapsedPercentage(bool includeLoops) const {
  const float duration = Duration(includeLoops);
  // An endless tween has no total, so the share of the current loop is given instead.
  if (std::isinf(duration)) return m_duration > 0.0f ? static_cast<float>(m_position / m_duration) : 0.0f;
  if (duration <= 0.0f) return m_complete ? 1.0f : 0.0f;
  return std::clamp(Elapsed(includeLoops) / duration, 0.0f, 1.0f);
}

// Odd Yoyo loops run mirrored: with a duration of 2, loop 1 at 0.5 reads as 1.5. m_position itself
// keeps counting up in each loop.
float Tween::LocalPosition(int loop, float position) const {
  return m_loopType == LoopType::Yoyo && loop % 2 == 1 ? m_duration - position : position;
}

void Tween::Fire(const Callback& callback) {
  if (!callback) return;
  ++m_firing;
  try {
    callback();
  } catch (const std::exception& e) {
    Console::Error(std::string("Tween callback failed: ") + e.what());
  } catch (...) {
    Console::Error("Tween callback failed");
  }
  // Callbacks can nest, so only the outermost one releases; doing it earlier would destroy a
  // function that is still running.
  if (--m_firing == 0 && m_killed) ReleaseCallbacks();
}

double Tween::FullPosition() const {
  return static_cast<double>(m_loop) * m_duration + m_position;
}

double Tween::FullDuration() const {
  if (m_loops < 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(m_loops) * m_duration;
}

void Tween::Advance(float delta) {
  if (!m_playFired) {
    m_playFired = true;
    Fire(Get(&Callbacks::onPlay));
    if (m_killed || !m_playing) return;
  }
  if (!m_backwards && m_elapsedDelay < m_delay) {
    m_elapsedDelay += delta;
    if (m_elapsedDelay < m_delay) return;
    // Time beyond the delay is carried into the move: with a delay of 0.5, 0.4 elapsed and a frame
    // of 0.2, the tween moves by about 0.1.
    delta = m_elapsedDelay - m_delay;
    m_elapsedDelay = m_delay;
  }
  MoveTo(FullPosition() + (m_backwards ? -static_cast<double>(delta) : delta), true);
}

// Returns false only if the tween was already dead or Startup failed; a kill during the move still
// returns true.
bool Tween::MoveTo(double fullPosition, bool callbacks) {
  if (m_killed) return false;
  if (!m_started) {
    if (!Startup()) {
      KillQuietly();
      return false;
    }
    m_started = true;
  }
  // Kept apart from m_started, so a silent move can start the tween and leave onStart for the
  // first move with callbacks.
  if (!m_startFired && callbacks) {
    m_startFired = true;
    Fire(Get(&Callbacks::onStart));
    if (m_killed) return true;
  }
  const double total = FullDuration();
  // Read after onStart, because that callback may have moved the tween itself.
  const double from = FullPosition();
  const double to = std::clamp(fullPosition, 0.0, total);
  const int fromLoop = m_loop;
  const double fromPosition = m_position;
  const int fromCompleted = CompletedLoops();
  const bool wasComplete = m_complete;

  int toLoop = 0;
  double toPosition = 0.0;
  const bool atEnd = m_loops >= 0 && to >= total;
  // Handled first, because the general case below divides by the duration.
  if (m_duration <= 0.0f) {
    toLoop = atEnd ? std::max(m_loops - 1, 0) : 0;
    toPosition = 0.0f;
  } else if (atEnd) {
    // The end belongs to the last loop: with 3 loops of 2 s, 6 becomes loop 2 at 2, not loop 3 at
    // 0, so the final value is shown and not a fresh start.
    toLoop = m_loops - 1;
    toPosition = m_duration;
  } else if (const double inLoop = m_position + (to - from); inLoop >= 0.0 && inLoop < m_duration) {
    // The usual frame: still in the same loop, no division needed.
    toLoop = m_loop;
    toPosition = inLoop;
  } else {
    // With a duration of 2, a target of 4.5 gives loop 2 at 0.5, and exactly 4 gives loop 2 at 0.
    toLoop = static_cast<int>(std::floor(to / m_duration));
    toPosition = to - static_cast<double>(toLoop) * m_duration;
  }
  // Stored before Render, so setters and callbacks that query the tween see the new state.
  m_loop = toLoop;
  m_position = toPosition;
  m_complete = atEnd;

  {
    // A setter that kills its own tween must not lose itself while it runs; a setter that throws leaves
    // the count as it found it.
    struct Firing {
      Tween& tween;
      explicit Firing(Tween& t) : tween(t) { ++tween.m_firing; }
      ~Firing() {
        if (--tween.m_firing == 0 && tween.m_killed) tween.ReleaseCallbacks();
      }
    } firing(*this);
    Render(fromLoop, static_cast<float>(fromPosition), toLoop, static_cast<float>(toPosition), callbacks);
  }
  if (m_killed || !callbacks) return true;

  Fire(Get(&Callbacks::onUpdate));
  for (int passed = std::abs(CompletedLoops() - fromCompleted); passed > 0 && !m_killed; --passed) {
    Fire(Get(&Callbacks::onStepComplete));
  }
  if (m_killed) return true;
  // wasComplete keeps a further move to the end from firing onComplete again. A nested tween is
  // not auto-killed, since its sequence may still rewind it for another loop.
  if (atEnd && !wasComplete) {
    m_playing = false;
    Fire(Get(&Callbacks::onComplete));
    if (m_autoKill && !m_nested && !m_killed) Kill();
  } else if (to <= 0.0 && from > 0.0 && m_backwards) {
    m_playing = false;
    Fire(Get(&Callbacks::onRewind));
  }
  return true;
}

}  // namespace Engine::Tweening
