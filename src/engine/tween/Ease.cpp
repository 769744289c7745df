/*
 * Computes eased progress from closed formulas, chosen by a switch over the ease. The settings
 * overload first turns elapsed time into progress, or passes both times straight to a custom
 * function. StopMotion wraps any settings in such a function, rounding the time down to a frame
 * before evaluating. Progress is not clamped in general, and back and elastic curves leave the
 * 0..1 range on purpose, so callers must accept values outside it.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <numbers>
#include <utility>

namespace Engine::Tweening {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDefaultOvershoot = 1.70158f;

float Power(float t, int n) {
  float result = 1.0f;
  for (int i = 0; i < n; ++i) result *= t;
  return result;
}

float InPower(float t, int n) {
  return Power(t, n);
}
float OutPower(float t, int n) {
  return 1.0f - Power(1.0f - t, n);
}
float InOutPower(float t, int n) {
  return t < 0.5f ? Power(2.0f, n - 1) * Power(t, n) : 1.0f - Power(2.0f - 2.0f * t, n) / 2.0f;
}

// Four parabolas that touch 1 where they join. As n equals d squared, the first reaches 1 at t =
// 1/d; the others dip to 0.75, 0.9375 and 0.984375 at their middles, and the last ends on 1 at t =
// 1.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The elastic phase shift: with an amplitude below 1 the curve would not reach the target, so 1 is used.
void ElasticShape(float& amplitude, float period, float& shift) {
  if (std::isnan(amplitude) || amplitude < 1.0f) {
    amplitude = 1.0f;
    shift = period / 4.0f;
  } else {
    // Chosen so that amplitude * sin(shift * 2 pi / period) is exactly 1, which makes the out
    // curve start at 0 and the in curve end at 1. For amplitude 1 this equals the quarter period
    // used above.
    shift = period / (2.0f * kPi) * std::asin(1.0f / amplitude);
  }
}

float InElastic(float t, float amplitude, float period) {
  // The ends are returned exactly, because the decaying wave is small there but not zero: its
  // factor is still 2^-10, about 0.001.
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  if (std::isnan(period) || period <= 0.0f) period = 0.3f;
  float shift = 0.0f;
  ElasticShape(amplitude, period, shift);
  t -= 1.0f;
  return -(amplitude * std::exp2(10.0f * t) * std::sin((t - shift) * (2.0f * kPi) / period));
}

float OutElastic(float t, float amplitude, float period) {
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  if (std::isnan(period) || period <= 0.0f) period = 0.3f;
  float shift = 0.0f;
  ElasticShape(amplitude, period, shift);
  return amplitude * std::exp2(-10.0f * t) * std::sin((t - shift) * (2.0f * kPi) / period) + 1.0f;
}

float InOutElastic(float t, float amplitude, float period) {
  if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
  if (std::isnan(period) || period <= 0.0f) period = 0.45f;
  float shift = 0.0f;
  ElasticShape(amplitude, period, shift);
  // Maps progress to -1..1, so the wave grows up to the middle and decays after it. Both branches
  // give 0.5 at t = 0, which keeps the curve unbroken.
  t = 2.0f * t - 1.0f;
  const float wave = std::sin((t - shift) * (2.0f * kPi) / period);
  if (t < 0.0f) return -0.5f * amplitude * std::exp2(10.0f * t) * wave;
  return 0.5f * amplitude * std::exp2(-10.0f * t) * wave + 1.0f;
}

// Only NaN means the default. An overshoot of 0 is kept, and turns the back eases into plain
// cubics.
float Overshoot(float value) {
  return std::isnan(value) ? kDefaultOvershoot : value;
}

}  // namespace

float Evaluate(Ease ease, float t, float overshootOrAmplitude, float period) {
  switch (ease) {
    case Ease::Unset:
    case Ease::Custom:
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InQuad:
      return InPower(t, 2);
    case Ease::OutQuad:
      return OutPower(t, 2);
    case Ease::InOutQuad:
      return InOutPower(t, 2);
    case Ease::InCubic:
      return InPower(t, 3);
    case Ease::OutCubic:
      return OutPower(t, 3);
    case Ease::InOutCubic:
      return InOutPower(t, 3);
    case Ease::InQuart:
      return InPower(t, 4);
    case Ease::OutQuart:
      return OutPower(t, 4);
    case Ease::InOutQuart:
      return InOutPower(t, 4);
    case Ease::InQuint:
      return InPower(t, 5);
    case Ease::OutQuint:
      return OutPower(t, 5);
    case Ease::InOutQuint:
      return InOutPower(t, 5);
    case Ease::InExpo:
      // Without the test the curve would start at 2^-10 instead of 0; OutExpo has the same gap at
      // its end.
      return t <= 0.0f ? 0.0f : std::exp2(10.0f * t - 10.0f);
    case Ease::OutExpo:
      return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
      if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
      return t < 0.5f ? std::exp2(20.0f * t - 10.0f) / 2.0f : (2.0f - std::exp2(-20.0f * t + 10.0f)) / 2.0f;
    case Ease::InCirc:
      // The max keeps the root real when progress strays past 1, where 1 - t * t is negative.
      return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
    case Ease::OutCirc:
      return std::sqrt(std::max(0.0f, 1.0f - (t - 1.0f) * (t - 1.0f)));
    case Ease::InOutCirc:
      return t < 0.5f ? (1.0f - std::sqrt(std::max(0.0f, 1.0f - 4.0f * t * t))) / 2.0f
                      : (std::sqrt(std::max(0.0f, 1.0f - Power(2.0f - 2.0f * t, 2))) + 1.0f) / 2.0f;
    case Ease::InElastic:
      return InElastic(t, overshootOrAmplitude, period);
    case Ease::OutElastic:
      return OutElastic(t, overshootOrAmplitude, period);
    case Ease::InOutElastic:
      return InOutElastic(t, overshootOrAmplitude, period);
    case Ease::InBack: {
      const float s = Overshoot(overshootOrAmplitude);
      // Dips below 0 before rising: with the default overshoot, t = 0.5 gives about 0.338 - 0.425
      // = -0.088.
      return (s + 1.0f) * t * t * t - s * t * t;
    }
    case Ease::OutBack: {
      const float s = Overshoot(overshootOrAmplitude);
      const float u = t - 1.0f;
      return 1.0f + (s + 1.0f) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      const float s = Overshoot(overshootOrAmplitude) * 1.525f;
      const float u = 2.0f * t;
      if (u < 1.0f) return u * u * ((s + 1.0f) * u - s) / 2.0f;
      const float v = u - 2.0f;
      // At u = 1 this half and the one above both give 0.5, whatever the overshoot.
      return (v * v * ((s + 1.0f) * v + s) + 2.0f) / 2.0f;
    }
    case Ease::InBounce:
      // The out curve turned half round, so the small bounces come first.
      return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                      : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
  }
  // Reached only by a value that is not one of the enumerators.
  return t;
}

float Evaluate(const EaseSettings& settings, float elapsed, float duration) {
  // A Custom ease without a function falls through and behaves as linear.
  if (settings.ease == Ease::Custom && settings.custom) return settings.custom(elapsed, duration);
  // A duration of zero or less counts as finished, which also avoids dividing by zero.
  const float progress = duration > 0.0f ? elapsed / duration : 1.0f;
  return Evaluate(settings.ease, progress, settings.overshootOrAmplitude, settings.period);
}

EaseFunction StopMotion(int framesPerSecond, EaseSettings ease) {
  // At least one frame per second, so the division is always defined.
  const float frame = 1.0f / static_cast<float>(std::max(1, framesPerSecond));
  return [frame, ease = std::move(ease)](float elapsed, float duration) {
    // The end is always shown, even when the duration is not a whole number of frames.
    const float held = elapsed >= duration ? duration : std::floor(elapsed / frame + 1e-4f) * frame;
    return Evaluate(ease, held, duration);
  };
}

}  // namespace Engine::Tweening
