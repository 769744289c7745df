/*
 * Checks AnimationCurve by sampling Evaluate against values worked out by hand. The tests go from
 * plain Hermite segments to weighted tangents, then to stepped, linear and eased curves with key
 * edits, and last to times outside the keys, where the wrap modes decide. Results that involve
 * interpolation are compared with a tolerance, held or keyed values exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/anim/AnimationCurve.h"

namespace {

using Engine::AnimationCurve;
using Engine::Keyframe;
using Engine::WeightedMode;
using Engine::WrapMode;

// p(0) = 0, p'(0) = 1, p(2) = 4, p'(2) = 2 has the one cubic p(t) = -t³/4 + t² + t.
TEST(AnimationCurveTest, HermiteSegmentIsTheCubicOfItsValuesAndTangents) {
  const AnimationCurve curve({Keyframe(0, 0, 0, 1), Keyframe(2, 4, 2, 0)});
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, 1.9f, 2.0f}) {
    EXPECT_NEAR(curve.Evaluate(t), -t * t * t / 4 + t * t + t, 1e-5) << t;
  }
}

TEST(AnimationCurveTest, WeightedTangentsAreBezierHandles) {
  // A third of the segment is the Hermite shape again.
  AnimationCurve hermite({Keyframe(0, 0, 0, 1), Keyframe(2, 4, 2, 0)});
  AnimationCurve weighted = hermite;
  std::vector<Keyframe> keys = weighted.Keys();
  // Only the two sides facing the segment are weighted: the first key's out side and the second
  // key's in side.
  keys[0].weightedMode = WeightedMode::Out;
  keys[1].weightedMode = WeightedMode::In;
  // With weights of a third the handles are evenly spaced in time, so time is linear in the
  // Bezier's parameter and the Hermite cubic comes back.
  keys[0].outWeight = keys[1].inWeight = 1.0f / 3.0f;
  weighted.SetKeys(keys);
  for (float t : {0.3f, 1.0f, 1.7f}) EXPECT_NEAR(weighted.Evaluate(t), hermite.Evaluate(t), 1e-4) << t;

  // Flat tangents with handles of 0.5 and 0.1: at the Bezier's middle parameter the time is
  // 0.375·0.5 + 0.375·0.9 + 0.125 = 0.65 and the value 0.5.
  Keyframe a(0, 0, 0, 0);
  Keyframe b(1, 1, 0, 0);
  a.weightedMode = WeightedMode::Out;
  a.outWeight = 0.5f;
  b.weightedMode = WeightedMode::In;
  b.inWeight = 0.1f;
  EXPECT_NEAR(AnimationCurve({a, b}).Evaluate(0.65f), 0.5f, 1e-4);
}

TEST(AnimationCurveTest, StepsLinesAndEdits) {
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite out tangent holds the left value, 1, until the next key's time is reached.
  const AnimationCurve step({Keyframe(0, 1, 0, inf), Keyframe(1, 5, 0, 0)});
  EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
  EXPECT_EQ(step.Evaluate(1.0f), 5.0f);

  AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 10);
  EXPECT_NEAR(line.Evaluate(0.5f), 2.5f, 1e-5);
  EXPECT_EQ(line.AddKey(1, 0), 1);
  EXPECT_EQ(line.AddKey(1, 3), -1);  // a key at that time exists
  EXPECT_EQ(line.Evaluate(1), 0.0f);
  // The moved key passes the one at time 2, so its index changes from 1 to 2; removing index 2
  // then leaves 2 as the end time.
  EXPECT_EQ(line.MoveKey(1, Keyframe(3, 7)), 2);
  EXPECT_EQ(line.Length(), 3);
  line.RemoveKey(2);
  EXPECT_EQ(line.EndTime(), 2.0f);

  const AnimationCurve eased = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(eased.Evaluate(0.25f), 3 * 0.0625 - 2 * 0.015625, 1e-5);  // smoothstep
}

TEST(AnimationCurveTest, WrapModes) {
  struct Case {
    WrapMode pre, post;
    float at;
    float expected;
  };
  // Clamp holds the end value. Loop takes 2.5 to 0.5 and -0.25 to 0.75; PingPong runs odd passes
  // backwards, so 1.2 reads 0.8 and -0.25 reads 0.25.
  const Case cases[] = {
      {WrapMode::Clamp, WrapMode::Clamp, 3.0f, 10.0f},   {WrapMode::Clamp, WrapMode::Loop, 2.5f, 5.0f},
      {WrapMode::Clamp, WrapMode::PingPong, 2.5f, 5.0f}, {WrapMode::Clamp, WrapMode::PingPong, 1.2f, 8.0f},
      {WrapMode::Loop, WrapMode::Clamp, -0.25f, 7.5f},   {WrapMode::PingPong, WrapMode::Clamp, -0.25f, 2.5f},
  };
  for (const auto& c : cases) {
    AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 10);
    curve.preWrapMode = c.pre;
    curve.postWrapMode = c.post;
    EXPECT_NEAR(curve.Evaluate(c.at), c.expected, 1e-4) << c.at;
  }
}

}  // namespace
