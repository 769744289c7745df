/*
 * Checks a mutable 2D vector: its length, arithmetic, text form and limits for tiny values.
 */
#include "core/HlVector2.h"

#include <gtest/gtest.h>

namespace HarlGame {
namespace {

// The vector (3, 4) has length 5 and becomes (0.6, 0.8). A length of 1e-7 is too small to divide
// by, so that vector keeps its exact value.
TEST(HlVector2, NormalizeScalesToUnitLengthButLeavesTinyVectors) {
  HlVector2 v(3.0f, 4.0f);
  EXPECT_FLOAT_EQ(v.magnitude(), 5.0f);
  EXPECT_FLOAT_EQ(v.sqrMagnitude(), 25.0f);
  v.Normalize();
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.y, 0.8f);
  EXPECT_EQ(v.ToString(), "(0.6, 0.8)");

  HlVector2 tiny(1e-7f, 0.0f);
  tiny.Normalize();
  EXPECT_EQ(tiny.x, 1e-7f);
  EXPECT_EQ(tiny.y, 0.0f);
}

// The limit applies to the squared length: 3e-4 gives 9e-8 and counts as zero, while 3.2e-4 gives
// about 1.02e-7 and does not.
TEST(HlVector2, IsZeroUpToASquaredLengthOf1e7) {
  struct Case {
    HlVector2 v;
    bool zero;
  };
  const Case cases[] = {
      {HlVector2(), true},
      {HlVector2(3e-4f, 0.0f), true},
      {HlVector2(2e-4f, 2e-4f), true},
      {HlVector2(3.2e-4f, 0.0f), false},
      {HlVector2(0.0f, -1.0f), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.IsZero(), c.zero) << c.v.ToString();
}

// The steps run (2, 3), (4, 6), (4, -6), (5, -5), (1, -1), (1, 0), while the clone keeps the first
// value.
TEST(HlVector2, ArithmeticChangesTheVectorInPlace) {
  HlVector2 v(2.0f, 3.0f);
  HlVector2 copy = v.Clone();
  v.Mut(2.0f);
  v.Mut(glm::vec2(1.0f, -1.0f));
  v.Add(1.0f, 1.0f);
  v.Div(glm::vec2(5.0f, 5.0f));
  v.Add(glm::vec2(0.0f, 1.0f));
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_EQ(copy.ToString(), "(2, 3)");

  v.Set(glm::vec2(1.5f, 2.5f));
  EXPECT_EQ(v.ToString(), "(1.5, 2.5)");
  v.SetZero();
  EXPECT_TRUE(v.IsZero());

  EXPECT_EQ(HlVector2::one().ToString(), "(1, 1)");
  EXPECT_EQ(HlVector2::zero().ToString(), "(0, 0)");
}

TEST(HlVector2, DotAndDistance) {
  const HlVector2 a(1.0f, 2.0f);
  const HlVector2 b(4.0f, 6.0f);
  EXPECT_FLOAT_EQ(HlVector2::Dot(a, b), 16.0f);
  EXPECT_FLOAT_EQ(HlVector2::Distance(a, b), 5.0f);
}

}  // namespace
}  // namespace HarlGame
