#pragma once
// The library's list of active top-level tweens and the per-frame step over it. Internal to the tweening
// library: callers use Tweens. Main thread only.
#include <vector>

#include "engine/tween/Tween.h"

namespace Engine::Tweening {

class TweenManager {
 public:
  static TweenManager& Instance();

  void Add(const TweenPtr& tween);
  // Moves every playing tween of this update type. Tweens added meanwhile wait for the next update; killed
  // and nested tweens leave the list afterwards.
  void Update(UpdateType type, float deltaTime, float unscaledDeltaTime);
  // The active top-level tweens (snapshot).
  std::vector<TweenPtr> Active() const;
  template <class F>
  int ForEachActive(F&& call) {
    int count = 0;
    for (const TweenPtr& tween : Active()) {
      if (tween->IsActive() && !tween->IsNested() && call(*tween)) ++count;
    }
    return count;
  }
  void KillAllQuietly();

  // Fixed-step accumulation for Fixed tweens.
  float fixedAccumulator = 0.0f;
  float fixedUnscaledAccumulator = 0.0f;

 private:
  void EnsureRunner();
  void Compact();

  std::vector<TweenPtr> m_tweens;
  int m_updating = 0;
  bool m_leaving = false;  // a killed or nested tween waits in the list for Compact
};

}  // namespace Engine::Tweening
