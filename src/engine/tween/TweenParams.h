#pragma once
// A reusable set of tween settings: fill it once, apply it to any number of tweens with ApplyTo. Only the
// settings that were set are applied. A plain value, any thread; applying runs on the main thread.
#include <optional>

#include "engine/tween/Tween.h"

namespace Engine::Tweening {

class TweenParams {
 public:
  TweenParams& SetId(TweenId id);
  TweenParams& SetTarget(const Object* target);
  TweenParams& SetLoops(int loops, LoopType type = LoopType::Restart);
  TweenParams& SetDelay(float seconds);
  TweenParams& SetAutoKill(bool autoKill);
  TweenParams& SetUpdate(UpdateType type, bool ignoreTimeScale = false);
  TweenParams& SetEase(EaseSettings ease);
  TweenParams& SetRelative(bool relative = true);
  TweenParams& SetSpeedBased(bool speedBased = true);
  TweenParams& OnStart(Tween::Callback callback);
  TweenParams& OnPlay(Tween::Callback callback);
  TweenParams& OnUpdate(Tween::Callback callback);
  TweenParams& OnStepComplete(Tween::Callback callback);
  TweenParams& OnComplete(Tween::Callback callback);
  TweenParams& OnKill(Tween::Callback callback);
  // Forgets every setting.
  TweenParams& Clear();

  void ApplyTo(Tween& tween) const;

 private:
  std::optional<TweenId> m_id;
  std::optional<ObjectId> m_target;
  std::optional<std::pair<int, LoopType>> m_loops;
  std::optional<float> m_delay;
  std::optional<bool> m_autoKill;
  std::optional<std::pair<UpdateType, bool>> m_update;
  std::optional<EaseSettings> m_ease;
  std::optional<bool> m_relative;
  std::optional<bool> m_speedBased;
  Tween::Callback m_onStart, m_onPlay, m_onUpdate, m_onStepComplete, m_onComplete, m_onKill;
};

}  // namespace Engine::Tweening
