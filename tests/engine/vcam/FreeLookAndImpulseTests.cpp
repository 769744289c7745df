/*
 * Checks the free-look camera's orbits and binding modes, then the shake that an impulse adds to a
 * camera. The free-look tests set the axis values, run a frame and compare the output position
 * with points on the three orbits. The impulse test steps time so that its checks fall on crests
 * of the wave, where the offset is simply velocity × amplitude × fade.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/vcam/CameraImpulse.h"
#include "engine/vcam/FreeLookCamera.h"
#include "engine/vcam/VcamFixture.h"

namespace {

using VcamTest::ExpectNear;

class FreeLookTest : public VcamTest::VcamTest {
 protected:
  FreeLookTest() {
    freeLook = Engine::GameObject::Create("free")->AddComponent<Engine::FreeLookCamera>();
    freeLook->SetFollow(target);
    freeLook->SetLookAt(target);
    // Each pair is height, then radius, from the top rig to the bottom one: vertical 1 gives (0,
    // 4, -2), 0.5 gives (0, 2, -4) and 0 gives (0, 0, -6).
    freeLook->orbits = {{{4, 2}, {2, 4}, {0, 6}}};
  }
  Engine::FreeLookCamera* freeLook = nullptr;
};

TEST_F(FreeLookTest, TheVerticalAxisSlidesBetweenTheRigsAndTheHorizontalAxisTurns) {
  freeLook->bindingMode = Engine::BindingMode::WorldSpace;
  struct Case {
    float vertical, horizontal;
    glm::vec3 expected;
  };
  // 0.25 lies halfway between the bottom and middle rigs, giving height 1 and radius 5; 2.0 is
  // held to the top rig's place.
  for (const Case& c : {Case{0.5f, 0, {0, 2, -4}}, Case{1.0f, 0, {0, 4, -2}}, Case{0.0f, 0, {0, 0, -6}},
                        Case{0.25f, 0, {0, 1, -5}}, Case{2.0f, 0, {0, 4, -2}}, Case{0.5f, 90, {-4, 2, 0}}}) {
    freeLook->verticalAxis.value = c.vertical;
    freeLook->horizontalAxis.value = c.horizontal;
    Frame();
    ExpectNear(CameraTransform()->GetPosition(), c.expected);
    ExpectNear(CameraTransform()->Forward(), glm::normalize(-c.expected));  // looks at the target
  }
}

TEST_F(FreeLookTest, SimpleFollowTakesTheHorizontalAxisAsAChangeAndKeepsItsPlace) {
  freeLook->bindingMode = Engine::BindingMode::SimpleFollowWithWorldUp;
  Frame();
  ExpectNear(CameraTransform()->GetPosition(), {0, 2, -4});
  freeLook->horizontalAxis.value = 90;
  Frame();
  ExpectNear(CameraTransform()->GetPosition(), {-4, 2, 0});
  EXPECT_EQ(freeLook->horizontalAxis.value, 0.0f);  // consumed
  // A second frame without new input shows that the 90 degrees are not applied again.
  Frame();
  ExpectNear(CameraTransform()->GetPosition(), {-4, 2, 0});
  target->SetPosition({0, 0, 10});  // the target walks away along z: the camera keeps its bearing from it
  Frame();
  const glm::vec3 away = CameraTransform()->GetPosition() - target->GetPosition();
  EXPECT_NEAR(std::hypot(away.x, away.z), 4.0f, 1e-3f);
  // Drawn straight in from (-4, 0) to radius 4 around the target, the camera sits near z = -3.7
  // relative to it. Keeping its old offset would give 0, and swinging right behind the target
  // would give -4, so the two bounds exclude both.
  EXPECT_GT(away.z, -4.0f);
  EXPECT_LT(away.z, 0.0f);
}

TEST_F(FreeLookTest, RigComposerOffsetsRaiseTheLookAtPoint) {
  freeLook->bindingMode = Engine::BindingMode::WorldSpace;
  for (int i = 0; i < Engine::FreeLookCamera::kRigCount; ++i) {
    static_cast<Engine::Composer*>(freeLook->GetRig(i)->Aim())->trackedObjectOffset = {0, 2, 0};
  }
  Frame();
  ExpectNear(CameraTransform()->Forward(), {0, 0, 1});  // from (0, 2, -4) towards (0, 2, 0)
  // The rigs are numbered 0 to 2; an index past the end gives null.
  EXPECT_EQ(freeLook->GetRig(3), nullptr);
}

class ImpulseTest : public VcamTest::VcamTest {};

TEST_F(ImpulseTest, AnImpulseShakesAlongItsVelocityThenDiesAwayAndFadesWithDistance) {
  brain->defaultBlend.style = Engine::BlendStyle::Cut;
  Engine::VirtualCamera* vcam = Framed("vcam", 0, 0, 10);
  auto* source = vcam->GetGameObject()->AddComponent<Engine::ImpulseSource>();
  vcam->GetGameObject()->AddComponent<Engine::ImpulseListener>();
  source->definition.amplitudeGain = 2.0f;
  source->definition.frequencyGain = 0.5f;  // 5 Hz: a quarter period is 0.05 s
  source->definition.timeEnvelope = {0.0f, 1.0f, 0.5f};
  // Strength is full within 5 of the source and falls to nothing over the next 10.
  source->definition.impactRadius = 5.0f;
  source->definition.dissipationDistance = 10.0f;
  Frame();
  // The source point is where the camera stands, so distance takes nothing off: 1 × 2 = 2 at the
  // crest.
  source->GenerateImpulseAt({0, 0, -10}, {0, 1, 0});
  Frame(0.05);
  ExpectNear(CameraTransform()->GetPosition(), {0, 2, -10});  // the crest: velocity × amplitude
  // The clock reaches 0.05 + 4 × 0.3 = 1.25 s, which is 6.25 periods of 0.2 s.
  for (int i = 0; i < 4; ++i)
    Frame(0.3);  // a quarter second into the half-second decay: half the amplitude, again at a crest
  ExpectNear(CameraTransform()->GetPosition(), {0, 1, -10});
  // These frames pass the end at 1 + 0.5 = 1.5 s, after which the impulse must also leave the
  // running list.
  Frame(0.25);
  Frame(0.25);
  ExpectNear(CameraTransform()->GetPosition(), {0, 0, -10});
  EXPECT_EQ(Engine::CameraImpulses::RunningCount(), 0);

  // The fade is 1 - (10 - 5) / 10 = 0.5, so the crest is 2 × 0.5 = 1.
  source->GenerateImpulseAt({0, 0, 0}, {0, 1, 0});  // 10 from the camera: half way through the fade
  Frame(0.05);
  ExpectNear(CameraTransform()->GetPosition(), {0, 1, -10});
}

}  // namespace
