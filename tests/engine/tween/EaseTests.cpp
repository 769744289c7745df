// Every ease against its textbook closed form, written here independently of the library's code (powers
// through std::pow, the bounce as its four parabolas), plus a few values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "engine/tween/Ease.h"

namespace {

using Engine::Tweening::Ease;
using Engine::Tweening::Evaluate;

constexpr double kPi = std::numbers::pi;
// c1 sets how far the back eases overshoot. c3 is one more, so InBack ends exactly at c3 - c1 = 1.
// c2 is the wider overshoot that the in-out form uses in each half.
constexpr double c1 = 1.70158;
constexpr double c2 = c1 * 1.525;
constexpr double c3 = c1 + 1.0;
// The elastic eases take the sine of ten or twenty times x, so these factors set the period. With
// 10x, c4 gives one swing every 0.3 of x; with 20x, c5 gives one every 0.225.
constexpr double c4 = 2.0 * kPi / 3.0;
constexpr double c5 = 2.0 * kPi / 4.5;

// Four parabolas of equal steepness that meet at 1. Since 7.5625 is 2.75 squared, the first
// reaches 1 at x = 1/2.75. The others are centred between their bounds and lifted so that they
// touch 1 at both ends: at x = 2/2.75 the second gives 0.25 + 0.75.
double BounceOut(double x) {
  const double n1 = 7.5625;
  const double d1 = 2.75;
  if (x < 1 / d1) return n1 * x * x;
  if (x < 2 / d1) return n1 * (x - 1.5 / d1) * (x - 1.5 / d1) + 0.75;
  if (x < 2.5 / d1) return n1 * (x - 2.25 / d1) * (x - 2.25 / d1) + 0.9375;
  return n1 * (x - 2.625 / d1) * (x - 2.625 / d1) + 0.984375;
}

// Pairs an ease with its reference formula; the name serves only the failure messages.
struct ClosedForm {
  Ease ease;
  const char* name;
  std::function<double(double)> f;
};

// The formulas work in double, so nearly all of the difference measured against the library is the
// library's own float rounding. In-out entries switch halves at x = 0.5, where both halves give
// 0.5.
std::vector<ClosedForm> ClosedForms() {
  using std::pow;
  return {
      {Ease::Linear, "Linear", [](double x) { return x; }},
      {Ease::InSine, "InSine", [](double x) { return 1 - std::cos(x * kPi / 2); }},
      {Ease::OutSine, "OutSine", [](double x) { return std::sin(x * kPi / 2); }},
      {Ease::InOutSine, "InOutSine", [](double x) { return -(std::cos(kPi * x) - 1) / 2; }},
      {Ease::InQuad, "InQuad", [](double x) { return x * x; }},
      {Ease::OutQuad, "OutQuad", [](double x) { return 1 - (1 - x) * (1 - x); }},
      {Ease::InOutQuad, "InOutQuad",
       [](double x) { return x < 0.5 ? 2 * x * x : 1 - pow(-2 * x + 2, 2) / 2; }},
      {Ease::InCubic, "InCubic", [](double x) { return pow(x, 3); }},
      {Ease::OutCubic, "OutCubic", [](double x) { return 1 - pow(1 - x, 3); }},
      {Ease::InOutCubic, "InOutCubic",
       [](double x) { return x < 0.5 ? 4 * pow(x, 3) : 1 - pow(-2 * x + 2, 3) / 2; }},
      {Ease::InQuart, "InQuart", [](double x) { return pow(x, 4); }},
      {Ease::OutQuart, "OutQuart", [](double x) { return 1 - pow(1 - x, 4); }},
      {Ease::InOutQuart, "InOutQuart",
       [](double x) { return x < 0.5 ? 8 * pow(x, 4) : 1 - pow(-2 * x + 2, 4) / 2; }},
      {Ease::InQuint, "InQuint", [](double x) { return pow(x, 5); }},
      {Ease::OutQuint, "OutQuint", [](double x) { return 1 - pow(1 - x, 5); }},
      {Ease::InOutQuint, "InOutQuint",
       [](double x) { return x < 0.5 ? 16 * pow(x, 5) : 1 - pow(-2 * x + 2, 5) / 2; }},
      {Ease::InExpo, "InExpo", [](double x) { return x == 0 ? 0 : pow(2, 10 * x - 10); }},
      {Ease::OutExpo, "OutExpo", [](double x) { return x == 1 ? 1 : 1 - pow(2, -10 * x); }},
      {Ease::InOutExpo, "InOutExpo",
       [](double x) {
         // The ends are returned as they are because the powers never reach them: at x = 0 the
         // first half would give 2^-10 / 2, about 0.0005, far outside the tolerance of the
         // comparison.
         if (x == 0 || x == 1) return x;
         return x < 0.5 ? pow(2, 20 * x - 10) / 2 : (2 - pow(2, -20 * x + 10)) / 2;
       }},
      {Ease::InCirc, "InCirc", [](double x) { return 1 - std::sqrt(1 - pow(x, 2)); }},
      {Ease::OutCirc, "OutCirc", [](double x) { return std::sqrt(1 - pow(x - 1, 2)); }},
      {Ease::InOutCirc, "InOutCirc",
       [](double x) {
         return x < 0.5 ? (1 - std::sqrt(1 - pow(2 * x, 2))) / 2
                        : (std::sqrt(1 - pow(-2 * x + 2, 2)) + 1) / 2;
       }},
      {Ease::InBack, "InBack", [](double x) { return c3 * x * x * x - c1 * x * x; }},
      {Ease::OutBack, "OutBack", [](double x) { return 1 + c3 * pow(x - 1, 3) + c1 * pow(x - 1, 2); }},
      {Ease::InOutBack, "InOutBack",
       [](double x) {
         // Doubling x stretches each half over a full back curve, and dividing by 2 fits it into
         // half the range. At x = 0.5 the first half gives 1 * (c2 + 1 - c2) / 2 = 0.5.
         return x < 0.5 ? (pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                        : (pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
       }},
      {Ease::InElastic, "InElastic",
       [](double x) {
         // Without this case x = 0 would give about -0.0005, since the decaying power is small
         // there but not zero.
         if (x == 0 || x == 1) return x;
         return -pow(2, 10 * x - 10) * std::sin((x * 10 - 10.75) * c4);
       }},
      {Ease::OutElastic, "OutElastic",
       [](double x) {
         // Here x = 1 is the end that needs the exact value: the formula leaves about 1.0005.
         if (x == 0 || x == 1) return x;
         return pow(2, -10 * x) * std::sin((x * 10 - 0.75) * c4) + 1;
       }},
      {Ease::InOutElastic, "InOutElastic",
       [](double x) {
         if (x == 0 || x == 1) return x;
         // At x = 0.5 the sine's argument is -1.125 * c5, a quarter turn back, so the sine is -1
         // and both branches give 0.5.
         return x < 0.5 ? -(pow(2, 20 * x - 10) * std::sin((20 * x - 11.125) * c5)) / 2
                        : (pow(2, -20 * x + 10) * std::sin((20 * x - 11.125) * c5)) / 2 + 1;
       }},
      {Ease::InBounce, "InBounce", [](double x) { return 1 - BounceOut(1 - x); }},
      {Ease::OutBounce, "OutBounce", [](double x) { return BounceOut(x); }},
      {Ease::InOutBounce, "InOutBounce",
       [](double x) { return x < 0.5 ? (1 - BounceOut(1 - 2 * x)) / 2 : (1 + BounceOut(2 * x - 1)) / 2; }},
  };
}

// Samples 41 points from 0 to 1. Step 0 and step 40 hit the special-cased ends, and step 20 is
// exactly 0.5, where the in-out eases change halves. The tolerance leaves room for float
// arithmetic in Evaluate.
TEST(EaseTest, EveryEaseMatchesItsClosedForm) {
  const auto forms = ClosedForms();
  EXPECT_EQ(forms.size(), 31u);  // linear and the ten families in, out and in-out
  for (const auto& form : forms) {
    for (int i = 0; i <= 40; ++i) {
      const double x = i / 40.0;
      EXPECT_NEAR(Evaluate(form.ease, static_cast<float>(x)), form.f(x), 2e-5) << form.name << " at " << x;
    }
  }
}

// These numbers don't come from the closed forms above, so a mistake shared by a formula and the
// library would still show. OutBounce at 0.5 lies on the second parabola: 7.5625 * (0.5 -
// 1.5/2.75)^2 + 0.75 = 0.765625. InCirc at 0.6 is 1 - sqrt(1 - 0.36) = 0.2.
TEST(EaseTest, KnownValues) {
  struct Case {
    Ease ease;
    float at;
    double expected;
  };
  const Case cases[] = {
      {Ease::InQuad, 0.5f, 0.25},          {Ease::InOutCubic, 0.25f, 0.0625},
      {Ease::OutBounce, 0.5f, 0.765625},   {Ease::OutBack, 0.5f, 1.0876975},  // overshoots past 1
      {Ease::InBack, 0.5f, -0.0876975},    {Ease::InOutSine, 0.5f, 0.5},
      {Ease::OutExpo, 0.5f, 1 - 1 / 32.0}, {Ease::InCirc, 0.6f, 0.2},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.at), c.expected, 1e-5) << static_cast<int>(c.ease);
}

// The ends get a tighter tolerance than the curve between them, because a tween that finishes has
// to land on its end value.
TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (const auto& form : ClosedForms()) {
    EXPECT_NEAR(Evaluate(form.ease, 0.0f), 0.0, 1e-6) << form.name;
    EXPECT_NEAR(Evaluate(form.ease, 1.0f), 1.0, 1e-6) << form.name;
  }
}

TEST(EaseTest, OvershootAmplitudeAndPeriodChangeTheShape) {
  // A larger overshoot pulls further back: InBack(0.5) = (s+1)/8 - s/4.
  EXPECT_NEAR(Evaluate(Ease::InBack, 0.5f, 3.0f), 4.0 / 8 - 3.0 / 4, 1e-6);
  // Amplitude 2 with period 0.4: s = p/(2π)·asin(1/a).
  const double p = 0.4;
  // The phase shift makes the curve start at 0 although the amplitude is 2: asin(0.5) is a twelfth
  // of a turn, so s is 0.4 / 12, and at x = 0 the sine gives -0.5, hence 2 * -0.5 + 1 = 0.
  const double s = p / (2 * kPi) * std::asin(0.5);
  const double x = 0.3;
  EXPECT_NEAR(Evaluate(Ease::OutElastic, 0.3f, 2.0f, 0.4f),
              2 * std::pow(2, -10 * x) * std::sin((x - s) * 2 * kPi / p) + 1, 1e-5);
}

// The arguments are elapsed time and duration. Time is held at the last quarter passed, so 0.99 of
// 1 still shows 0.75, and the end value appears only at the full duration. With a duration of 2,
// time 1.2 is held at 1.0 and gives 0.5.
TEST(EaseTest, StopMotionHoldsEachFrame) {
  const auto ease =
      Engine::Tweening::StopMotion(4, Engine::Tweening::EaseSettings{Ease::Linear, 0.0f, 0.0f, {}});
  EXPECT_FLOAT_EQ(ease(0.2f, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(ease(0.3f, 1.0f), 0.25f);
  EXPECT_FLOAT_EQ(ease(0.99f, 1.0f), 0.75f);
  EXPECT_FLOAT_EQ(ease(1.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(ease(1.2f, 2.0f), 0.5f);
}

}  // namespace
