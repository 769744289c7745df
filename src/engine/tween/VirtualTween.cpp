/*
 * Tweens a bare number by giving the tween a small shared store to read and write, and computes
 * single eased values without a tween.
 */
#include "engine/tween/VirtualTween.h"

#include <utility>

#include "engine/tween/Tweens.h"

namespace Engine::Tweening {

std::shared_ptr<Tweener<float>> VirtualTween::Float(float from, float to, float duration,
                                                    std::function<void(float)> onUpdate) {
  // Both lambdas share ownership of this float, so it lives as long as either of them.
  auto current = std::make_shared<float>(from);
  return Tweens::To<float>([current] { return *current; },
                           [current, onUpdate = std::move(onUpdate)](const float& value) {
                             *current = value;
                             if (onUpdate) onUpdate(value);
                           },
                           to, duration);
}

float VirtualTween::EasedValue(float from, float to, float percentage, const EaseSettings& ease) {
  // An eased share of 0.5 between 10 and 20 gives 15; a share above 1 passes the end, as 1.1 gives
  // 21.
  return from + (to - from) * Evaluate(ease, percentage, 1.0f);
}

}  // namespace Engine::Tweening
