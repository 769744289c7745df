#pragma once
// Tweens of nothing but a number: the value goes to a callback instead of a setter, for effects that
// compute their own state from it. Main thread only.
#include <functional>
#include <memory>

#include "engine/tween/Tweener.h"

namespace Engine::Tweening {

class VirtualTween {
 public:
  // A tween from `from` to `to` whose every value is passed to `onUpdate`.
  static std::shared_ptr<Tweener<float>> Float(float from, float to, float duration,
                                               std::function<void(float)> onUpdate);
  // Where an eased value is at a share (0..1) of its way.
  static float EasedValue(float from, float to, float percentage, const EaseSettings& ease);
};

}  // namespace Engine::Tweening
