/*
 * Runs transform tweens on a child under a parent and compares positions, scales and rotations at
 * half time and after the end. The parent sits away from the origin, so world and local results
 * differ. The last test follows tweens whose target is killed by request or destroyed.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenFixture.h"

namespace {

using namespace Engine::Tweening;
using Engine::GameObject;
using TweenTesting::TweenTest;

class TransformTweenTest : public TweenTest {
 protected:
  // The child keeps its local position of zero, so its world position starts at (10, 0, 0). The
  // closing frame starts the runner, and tweens made in a test move from the next frame on.
  TransformTweenTest() {
    parent = GameObject::Create("parent")->GetTransform();
    child = GameObject::Create("child")->GetTransform();
    child->SetParent(parent, false);
    parent->localPosition = {10, 0, 0};
    Frame();
  }
  Engine::Transform* parent = nullptr;
  Engine::Transform* child = nullptr;
};

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
  EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

TEST_F(TransformTweenTest, MovesAndScalesWorldAndLocal) {
  ScaleAxis(parent, 1, 3.0f, 1)->SetEase(Ease::Linear);
  // Creation order matters: the move has to convert its world position with the scale already set
  // for that frame. At the end the parent's y scale is 3, so world y = 4 needs a local y of 4/3.
  Move(child, {20, 4, 0}, 1)->SetEase(Ease::Linear);  // moves after the scale in each frame
  RunFor(0.5);
  ExpectVec(parent->localScale, {1, 2, 1});
  RunFor(0.6);
  ExpectVec(child->GetPosition(), {20, 4, 0});  // reached in world space while the parent scaled
  LocalMoveAxis(child, 2, 6.0f, 1)->SetEase(Ease::Linear);
  RunFor(0.5);
  EXPECT_NEAR(child->localPosition.z, 3.0f, 1e-3);
  EXPECT_NEAR(child->localPosition.x, 10.0f, 1e-3);  // the other axes stay
}

TEST_F(TransformTweenTest, RotateModes) {
  struct Case {
    RotateMode mode;
    glm::vec3 start;
    glm::vec3 end;
    float halfwayY;  // degrees about Y at half time
  };
  // Fast treats 270 as -90, so half time is -45. FastBeyond360 takes 300 literally and reaches
  // 150. The two adding modes start at 90 and add half of 60, which gives 120.
  const Case cases[] = {
      {RotateMode::Fast, {0, 0, 0}, {0, 270, 0}, -45.0f},  // the short way round
      {RotateMode::FastBeyond360, {0, 0, 0}, {0, 300, 0}, 150.0f},
      {RotateMode::LocalAxisAdd, {0, 90, 0}, {0, 60, 0}, 120.0f},
      {RotateMode::WorldAxisAdd, {0, 90, 0}, {0, 60, 0}, 120.0f},
  };
  for (const auto& c : cases) {
    // The previous case was stopped at half time, so its tween would still be writing the same
    // rotation.
    Tweens::KillAll();
    child->localRotation = glm::quat(glm::radians(c.start));
    LocalRotate(child, c.end, 1, c.mode)->SetEase(Ease::Linear);
    RunFor(0.5);
    // Compares directions rather than Euler angles, since one rotation can be written with several
    // sets of angles. A turn about Y takes +z to (sin, 0, cos) of the angle.
    const glm::vec3 forward = child->localRotation * glm::vec3(0, 0, 1);
    const float expectedYaw = glm::radians(c.halfwayY);
    EXPECT_NEAR(forward.x, std::sin(expectedYaw), 1e-3) << static_cast<int>(c.mode);
    EXPECT_NEAR(forward.z, std::cos(expectedYaw), 1e-3) << static_cast<int>(c.mode);
  }
}

TEST_F(TransformTweenTest, TweensOfADestroyedObjectDieQuietlyAndKillTargetFindsThem) {
  auto moving = Move(child, {0, 5, 0}, 1);
  moving->OnKill(Note("kill"));
  auto scaling = Scale(parent, glm::vec3(2.0f), 1);
  EXPECT_TRUE(Tweens::IsTweeningTarget(child));
  // Only the scaling counts as the parent's; the child's move is a separate target and keeps
  // running.
  EXPECT_EQ(Tweens::KillTarget(parent), 1);
  EXPECT_FALSE(scaling->IsActive());
  Engine::Object::Destroy(child->GetGameObject());
  // The object goes at the end of the first frame, so the tween meets its missing target in the
  // second. It then ends without a kill callback or a log line.
  Frame();
  Frame();
  EXPECT_FALSE(moving->IsActive());
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(console.Lines().empty());
}

}  // namespace
