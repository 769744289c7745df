/*
 * Checks the conversion between Euler angles in degrees and rotations: angles read back within 0
 * to 360, yaw applied last, and the round trip through quaternions. Angles are compared around the
 * circle and rotations by the absolute dot product, since different numbers can mean the same
 * orientation.
 */
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using namespace Engine;

class TransformEulerTest : public TestSupport::EngineTest {};

void ExpectAngles(const glm::vec3& actual, const glm::vec3& expected) {
  for (int i = 0; i < 3; ++i) {
    // 0 and 360 are the same angle.
    const float difference = std::fmod(std::abs(actual[i] - expected[i]), 360.0f);
    // Takes the shorter way round: 359.999 against 0 differs by 359.999, but by 0.001 across the
    // wrap.
    EXPECT_LT(std::min(difference, 360.0f - difference), 1e-2f)
        << "axis " << i << ": " << actual[i] << " vs " << expected[i];
  }
}

TEST_F(TransformEulerTest, AnglesReadBackInZeroTo360) {
  Transform* t = GameObject::Create()->GetTransform();
  // Each pair holds the angles set and those read back. The pitches stay between -90 and 90, since
  // beyond that an equal rotation exists with other angles.
  const std::pair<glm::vec3, glm::vec3> cases[] = {
      {{45, 170, 0}, {45, 170, 0}},     {{-10, 0, 0}, {350, 0, 0}},  // a view tilted slightly up
      {{30, -90, 15}, {30, 270, 15}},   {{0, 400, 0}, {0, 40, 0}},
      {{80, 200, 300}, {80, 200, 300}}, {{0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& [set, read] : cases) {
    t->SetEulerAngles(set);
    ExpectAngles(t->GetEulerAngles(), read);
    t->SetLocalEulerAngles(set);
    ExpectAngles(t->GetLocalEulerAngles(), read);
  }
}

// Z first, then X, then Y: with yaw 90 the pitch tilts about the turned right axis (world -z).
TEST_F(TransformEulerTest, YawIsOutermost) {
  Transform* t = GameObject::Create()->GetTransform();
  t->SetEulerAngles({30, 90, 0});
  // Pitch 30 alone looks along (0, -0.5, 0.866); yaw 90 then turns +z onto +x, giving (0.866,
  // -0.5, 0).
  const glm::vec3 forward = t->Forward();
  EXPECT_NEAR(forward.x, std::cos(glm::radians(30.0f)), 1e-5f);
  EXPECT_NEAR(forward.y, -std::sin(glm::radians(30.0f)), 1e-5f);  // positive pitch looks down
  EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
  const glm::quat expected = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)) *
                             glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped.
  EXPECT_NEAR(std::abs(glm::dot(t->GetRotation(), expected)), 1.0f, 1e-5f);
}

TEST_F(TransformEulerTest, RoundTripsThroughQuaternions) {
  // Stops at 85 degrees on both sides, because near 90 yaw and roll can no longer be told apart.
  for (float x = -85.0f; x <= 85.0f; x += 17.0f) {
    for (float y = 0.0f; y < 360.0f; y += 37.0f) {
      for (float z = 0.0f; z < 360.0f; z += 53.0f) {
        const glm::quat q = Transform::EulerToRotation({x, y, z});
        const glm::vec3 angles = Transform::RotationToEuler(q);
        EXPECT_NEAR(std::abs(glm::dot(Transform::EulerToRotation(angles), q)), 1.0f, 1e-5f)
            << x << " " << y << " " << z;
        ExpectAngles(angles, {x < 0 ? x + 360.0f : x, y, z});
      }
    }
  }
  // Straight down: yaw and roll share an axis; the rotation still round-trips.
  const glm::quat down = Transform::EulerToRotation({90, 30, 20});
  EXPECT_NEAR(std::abs(glm::dot(Transform::EulerToRotation(Transform::RotationToEuler(down)), down)), 1.0f,
              1e-4f);
}

}  // namespace
