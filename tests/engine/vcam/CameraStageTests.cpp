/*
 * Checks how a virtual camera's body places it and how its aim turns it, with and without damping.
 * The body tests compare positions worked out by hand from distance, angles and elapsed time. The
 * aim test projects the tracked point back through the output camera and compares it with the
 * screen position asked for. Damped stages carry state between frames, so the number and length of
 * the Frame() calls are part of each expectation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Application.h"
#include "engine/vcam/Damping.h"
#include "engine/vcam/VcamFixture.h"

namespace {

using VcamTest::ExpectNear;

class CameraStageTest : public VcamTest::VcamTest {};

TEST_F(CameraStageTest, FramingBodyOrbitsTheOffsetTargetAtItsDistance) {
  target->SetPosition({1, 0, 2});
  Engine::VirtualCamera* vcam = Framed("vcam", 45, 90, 10);
  // The cast holds because Framed() installs a FramingBody.
  auto* body = static_cast<Engine::FramingBody*>(vcam->Body());
  body->trackedObjectOffset = {0, 1.8f, 0};
  Frame();
  // Pitch 45 looks down along +x: the camera stands up and back along -x from (1, 1.8, 2).
  const float leg = 10.0f * std::sqrt(0.5f);
  // leg is 10 × sin 45° ≈ 7.071, so the camera stands near (-6.07, 8.87, 2).
  ExpectNear(CameraTransform()->GetPosition(), {1 - leg, 1.8f + leg, 2});
  ExpectNear(vcam->GetTransform()->GetPosition(), {1 - leg, 1.8f + leg, 2});  // written back to the vcam
}

TEST_F(CameraStageTest, DampingEndsAtTheSamePlaceAt30And60FramesPerSecond) {
  brain->defaultBlend.style = Engine::BlendStyle::Cut;
  glm::vec3 places[2];
  const int rates[2] = {30, 60};
  for (int run = 0; run < 2; ++run) {
    Engine::VirtualCamera* vcam = Framed("vcam", 0, 0, 10);
    auto* body = static_cast<Engine::FramingBody*>(vcam->Body());
    body->xDamping = 2.0f;
    body->yDamping = 0.5f;
    target->SetPosition({0, 0, 0});
    // This frame settles the camera on the origin, so the damping below has a place to start from
    // when the target jumps.
    Frame(1.0 / rates[run]);
    target->SetPosition({6, 3, 0});
    for (int i = 0; i < rates[run]; ++i) Frame(1.0 / rates[run]);
    places[run] = CameraTransform()->GetPosition();
    vcam->GetGameObject()->SetActive(false);
  }
  // After one second a 2 s damping has covered 90 % of the gap, a 0.5 s damping 99.99 %.
  ExpectNear(places[0], {6 * 0.9f, 3 * 0.9999f, -10}, 1e-3f);
  // The share left fits 0.01^(time / damping): 0.01^(1/2) = 0.1 in x and 0.01^2 = 0.0001 in y.
  // Such shares multiply from frame to frame, so 30 steps of 1/30 s and 60 of 1/60 s end alike.
  ExpectNear(places[1], places[0], 1e-4f);
  EXPECT_NEAR(Engine::DampedFraction(1.0f, 1.0f), 0.99f, 1e-6f);
  EXPECT_EQ(Engine::DampedFraction(1.0f, 0.0f), 0.0f);  // a paused frame moves nothing
  EXPECT_EQ(Engine::DampedFraction(0.0f, 0.01f), 1.0f);
}

TEST_F(CameraStageTest, ComposerKeepsTheTargetAtItsScreenPosition) {
  Engine::Screen::SetResolution(1920, 1080);
  target->SetPosition({3, 1, 8});
  // No follow target or body is set, so the aim has to bring the point to its screen position by
  // turning alone.
  auto* vcam = Engine::GameObject::Create("vcam")->AddComponent<Engine::VirtualCamera>();
  vcam->SetLookAt(target);
  vcam->lens.fieldOfView = camera->fieldOfView;
  auto* composer = vcam->SetAim<Engine::Composer>();
  composer->trackedObjectOffset = {0, 1, 0};
  struct Case {
    float screenX, screenY;
  };
  for (const Case& c : {Case{0.5f, 0.5f}, Case{0.5f, 0.7f}, Case{0.3f, 0.5f}}) {
    composer->screenX = c.screenX;
    composer->screenY = c.screenY;
    // Each case jumps to another screen position; without the reset, damping could leave the turn
    // unfinished after the single frame.
    composer->ResetDamping();
    Frame();
    const glm::vec3 seen = camera->WorldToViewportPoint(target->GetPosition() + glm::vec3(0, 1, 0));
    EXPECT_NEAR(seen.x, c.screenX, 0.01f) << c.screenX << "," << c.screenY;
    EXPECT_NEAR(seen.y, c.screenY, 0.01f) << c.screenX << "," << c.screenY;
  }

  composer->screenX = composer->screenY = 0.5f;
  composer->horizontalDamping = 1.0f;
  target->SetPosition({-3, 2, 8});  // the target moves: the damped turn leaves it off centre for a while
  Frame(0.1);
  const glm::vec3 seen = camera->WorldToViewportPoint(target->GetPosition() + glm::vec3(0, 1, 0));
  EXPECT_LT(seen.x, 0.45f);
  for (int i = 0; i < 10; ++i) Frame(0.2);
  EXPECT_NEAR(camera->WorldToViewportPoint(target->GetPosition() + glm::vec3(0, 1, 0)).x, 0.5f, 1e-3f);
}

}  // namespace
