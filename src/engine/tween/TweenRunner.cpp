#include "engine/tween/TweenRunner.h"

#include "engine/Time.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"

namespace Engine::Tweening {

void TweenRunner::OnUpdate() {
  TweenManager& manager = TweenManager::Instance();
  manager.Update(UpdateType::Normal, Time::deltaTime(), Time::unscaledDeltaTime());
  // Fixed tweens move in whole steps, as many as the frame's time holds.
  const float step = Tweens::fixedDeltaTime;
  if (step <= 0.0f) return;
  const float whole = step * (1.0f - 1e-4f);  // a step's worth, allowing for rounding in the sums
  manager.fixedAccumulator += Time::deltaTime();
  manager.fixedUnscaledAccumulator += Time::unscaledDeltaTime();
  // Scaled and unscaled fixed tweens count their own steps (time scale 0 stops only the scaled ones).
  while (manager.fixedAccumulator >= whole) {
    manager.fixedAccumulator -= step;
    manager.Update(UpdateType::Fixed, step, 0.0f);
  }
  while (manager.fixedUnscaledAccumulator >= whole) {
    manager.fixedUnscaledAccumulator -= step;
    manager.Update(UpdateType::Fixed, 0.0f, step);
  }
}

void TweenRunner::OnLateUpdate() {
  TweenManager::Instance().Update(UpdateType::Late, Time::deltaTime(), Time::unscaledDeltaTime());
}

void TweenRunner::OnDestroy() {
  TweenManager::Instance().KillAllQuietly();
}

}  // namespace Engine::Tweening
