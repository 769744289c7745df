/*
 * Records tween settings without a tween at hand, then replays them through the tween's own
 * setters. Each setter here stores its value and returns the object for chaining; ApplyTo passes
 * on just what was stored and only reads this object, so one set can serve many tweens. A setting
 * left out keeps what the tween already has.
 */
#include "engine/tween/TweenParams.h"

#include <utility>

namespace Engine::Tweening {

TweenParams& TweenParams::SetId(TweenId id) {
  m_id = std::move(id);
  return *this;
}
TweenParams& TweenParams::SetTarget(const Object* target) {
  // Kept as an id, not a pointer, as the object may be destroyed before ApplyTo looks it up. Null
  // is stored as an empty id and still counts as a setting.
  m_target = target != nullptr ? target->Id() : ObjectId{};
  return *this;
}
TweenParams& TweenParams::SetLoops(int loops, LoopType type) {
  m_loops = std::pair(loops, type);
  return *this;
}
TweenParams& TweenParams::SetDelay(float seconds) {
  m_delay = seconds;
  return *this;
}
TweenParams& TweenParams::SetAutoKill(bool autoKill) {
  m_autoKill = autoKill;
  return *this;
}
TweenParams& TweenParams::SetUpdate(UpdateType type, bool ignoreTimeScale) {
  m_update = std::pair(type, ignoreTimeScale);
  return *this;
}
TweenParams& TweenParams::SetEase(EaseSettings ease) {
  m_ease = std::move(ease);
  return *this;
}
TweenParams& TweenParams::SetRelative(bool relative) {
  m_relative = relative;
  return *this;
}
TweenParams& TweenParams::SetSpeedBased(bool speedBased) {
  m_speedBased = speedBased;
  return *this;
}
TweenParams& TweenParams::OnStart(Tween::Callback callback) {
  m_onStart = std::move(callback);
  return *this;
}
TweenParams& TweenParams::OnPlay(Tween::Callback callback) {
  m_onPlay = std::move(callback);
  return *this;
}
TweenParams& TweenParams::OnUpdate(Tween::Callback callback) {
  m_onUpdate = std::move(callback);
  return *this;
}
TweenParams& TweenParams::OnStepComplete(Tween::Callback callback) {
  m_onStepComplete = std::move(callback);
  return *this;
}
TweenParams& TweenParams::OnComplete(Tween::Callback callback) {
  m_onComplete = std::move(callback);
  return *this;
}
TweenParams& TweenParams::OnKill(Tween::Callback callback) {
  m_onKill = std::move(callback);
  return *this;
}

TweenParams& TweenParams::Clear() {
  *this = TweenParams{};
  return *this;
}

void TweenParams::ApplyTo(Tween& tween) const {
  if (m_id) tween.SetId(*m_id);
  if (m_target) tween.SetTarget(Object::Resolve(*m_target));
  if (m_loops) tween.SetLoops(m_loops->first, m_loops->second);
  if (m_delay) tween.SetDelay(*m_delay);
  if (m_autoKill) tween.SetAutoKill(*m_autoKill);
  if (m_update) tween.SetUpdate(m_update->first, m_update->second);
  if (m_ease) {
    // A custom ease lives in its function, so it takes the other overload; the other eases pass
    // overshoot or amplitude and period instead.
    if (m_ease->ease == Ease::Custom) {
      tween.SetEase(m_ease->custom);
    } else {
      tween.SetEase(m_ease->ease, m_ease->overshootOrAmplitude, m_ease->period);
    }
  }
  if (m_relative) tween.SetRelative(*m_relative);
  if (m_speedBased) tween.SetSpeedBased(*m_speedBased);
  // The callbacks need no optional: an empty function tests false, so it counts as not set and
  // leaves the tween's own callback in place.
  if (m_onStart) tween.OnStart(m_onStart);
  if (m_onPlay) tween.OnPlay(m_onPlay);
  if (m_onUpdate) tween.OnUpdate(m_onUpdate);
  if (m_onStepComplete) tween.OnStepComplete(m_onStepComplete);
  if (m_onComplete) tween.OnComplete(m_onComplete);
  if (m_onKill) tween.OnKill(m_onKill);
}

}  // namespace Engine::Tweening
