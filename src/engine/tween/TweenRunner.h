#pragma once
// The hidden behaviour that moves the tweens in the frame loop: Normal tweens and Fixed steps in its
// update, Late tweens in its late update. It lives on a persistent object; when it is destroyed every
// tween is killed quietly. Internal to the tweening library. Main thread only.
#include "engine/Component.h"

namespace Engine::Tweening {

class TweenRunner final : public Behaviour {
 public:
  const char* TypeName() const override { return "TweenRunner"; }
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;
};

}  // namespace Engine::Tweening
