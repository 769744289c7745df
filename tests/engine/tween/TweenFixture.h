#pragma once
// A fresh engine and tweening library for every test, and a float to tween.
#include <string>
#include <vector>

#include "engine/tween/Tweens.h"
#include "support/EngineFixture.h"

namespace TweenTesting {

class TweenTest : public TestSupport::EngineTest {
 protected:
  TweenTest() { Engine::Tweening::Tweens::Reset(); }
  ~TweenTest() override { Engine::Tweening::Tweens::Reset(); }

  // A linear tween of `value` from its current value to `end`.
  std::shared_ptr<Engine::Tweening::Tweener<float>> TweenValue(float end, float duration) {
    auto tween = Engine::Tweening::Tweens::To<float>([this] { return value; }, [this](float v) { value = v; },
                                                     end, duration);
    tween->SetEase(Engine::Tweening::Ease::Linear);
    return tween;
  }
  // Runs frames of `step` seconds until `seconds` have passed.
  void RunFor(double seconds, double step = 1.0 / 30.0) {
    const int frames = static_cast<int>(seconds / step + 0.5);
    for (int i = 0; i < frames; ++i) Frame(step);
  }
  // A callback that appends `name` to `events`.
  std::function<void()> Note(std::string name) {
    return [this, name = std::move(name)] { events.push_back(name); };
  }

  float value = 0.0f;
  std::vector<std::string> events;
};

}  // namespace TweenTesting
