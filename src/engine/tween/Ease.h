#pragma once
// The easing set: curves that map a tween's progress (0..1) to how far along its change the value is.
// Back takes an overshoot and elastic an amplitude and a period; NaN stands for the defaults (1.70158 for
// back; amplitude 1 and period 0.3, 0.45 for in-out, for elastic). A custom ease is any function of the
// progress, for example an animation curve. Pure functions, any thread.
#include <cmath>
#include <functional>
#include <limits>

namespace Engine::Tweening {

enum class Ease {
  Unset,  // take the library's default ease
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  Custom,  // set with a function
};

// (elapsed seconds, duration) -> eased progress (0 at the start, 1 at the end).
using EaseFunction = std::function<float(float elapsed, float duration)>;

struct EaseSettings {
  Ease ease = Ease::Unset;
  float overshootOrAmplitude = std::numeric_limits<float>::quiet_NaN();
  float period = std::numeric_limits<float>::quiet_NaN();
  EaseFunction custom;  // used when ease is Custom
};

// The eased progress of a built-in ease (Custom and Unset give the progress unchanged).
float Evaluate(Ease ease, float progress,
               float overshootOrAmplitude = std::numeric_limits<float>::quiet_NaN(),
               float period = std::numeric_limits<float>::quiet_NaN());
float Evaluate(const EaseSettings& settings, float elapsed, float duration);

// An ease that moves in steps, as a film shot at `framesPerSecond` would.
EaseFunction StopMotion(int framesPerSecond, EaseSettings ease);

}  // namespace Engine::Tweening
