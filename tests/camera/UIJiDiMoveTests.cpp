#include <gtest/gtest.h>

#include "camera/CameraFixture.h"
#include "camera/UIJiDiMove.h"

namespace {

using CameraTest::T;
using CameraTest::TouchPhase;

class UIJiDiMoveTest : public CameraTest::CameraTest {
 protected:
  UIJiDiMoveTest() {
    cameraObject->GetTransform()->localPosition = {100, 5, -3};
    pan = cameraObject->AddComponent<HarlGame::UIJiDiMove>();
    Frame();
  }
  // A drag from `from`: the first move only records the position, the second moves the target.
  void Drag(glm::vec2 from, float dx) {
    Touches({T(0, from, TouchPhase::Began)});
    Touches({T(0, from + glm::vec2(5, 0), TouchPhase::Moved, {5, 0})});
    Touches({T(0, from + glm::vec2(5 + dx, 0), TouchPhase::Moved, {dx, 0})});
  }
  void Lift() {
    Touches({T(0, {0, 0}, TouchPhase::Ended)});
    Touches({});
  }
  float X() const { return cameraObject->GetTransform()->localPosition.x; }

  HarlGame::UIJiDiMove* pan = nullptr;
};

TEST_F(UIJiDiMoveTest, ADragLeftMovesTheTargetRightWithinTheLimits) {
  Drag({1000, 600}, -100);
  EXPECT_NEAR(pan->TargetX(), 110.0f, 1e-4f);
  EXPECT_NEAR(X(), 100 + 10 * 0.1262f, 1e-4f);  // the first eased frame after start-up
  EXPECT_EQ(cameraObject->GetTransform()->localPosition.y, 5.0f);
  Touches({T(0, {1000 - 2000, 600}, TouchPhase::Moved, {-1000, 0})});
  EXPECT_EQ(pan->TargetX(), HarlGame::UIJiDiMove::kMaxX);
}

TEST_F(UIJiDiMoveTest, TheJoystickCornerIsIgnored) {
  Drag({0.3f * 1920, 0.3f * 1080}, -100);
  EXPECT_FALSE(pan->IsEasing());
  EXPECT_EQ(X(), 100.0f);
}

TEST_F(UIJiDiMoveTest, AfterTheLiftItGlidesOnAndStopsNearTheTarget) {
  Drag({1000, 600}, -100);
  Lift();
  for (int i = 0; i < 60 && pan->IsEasing(); ++i) Frame();
  EXPECT_FALSE(pan->IsEasing());
  EXPECT_NEAR(X(), 110.0f, 0.1f);
  EXPECT_NE(X(), 110.0f);  // the last gap below 0.1 is not applied
  const float start = X();
  Drag({1000, 600}, 100);  // a later drag starts briskly
  EXPECT_NEAR(X(), start + (pan->TargetX() - start) * 0.7968f, 1e-3f);
}

}  // namespace
