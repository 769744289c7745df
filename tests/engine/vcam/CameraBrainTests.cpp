/*
 * Runs scenes of virtual cameras around one target and checks which camera the brain picks and
 * what the output camera then shows. Each test sets priorities, enabled states or the target
 * position, runs Frame(), and only then reads the active camera and the output pose. State carries
 * over within a test, so every step starts from the picture the previous frame left.
 */
#include <gtest/gtest.h>

#include "engine/Transform.h"
#include "engine/vcam/FreeLookCamera.h"
#include "engine/vcam/VcamFixture.h"

namespace {

using VcamTest::ExpectNear;

class CameraBrainTest : public VcamTest::VcamTest {};

TEST_F(CameraBrainTest, ShowsTheHighestPriorityThenTheMostRecentlyEnabled) {
  Engine::VirtualCamera* low = Framed("low", 0, 0, 5);
  low->priority = 5;
  low->lens.fieldOfView = 40;
  Engine::VirtualCamera* high = Framed("high", 0, 90, 5);
  high->priority = 20;
  high->lens.fieldOfView = 70;
  // With a cut the new pose and field of view show in full after one frame; a timed blend would
  // give the exact checks below a mixture.
  brain->defaultBlend.style = Engine::BlendStyle::Cut;
  Frame();
  EXPECT_EQ(brain->ActiveVirtualCamera(), high);
  ExpectNear(CameraTransform()->GetPosition(), {-5, 0, 0});  // yaw 90 looks along +x, so it stands at -x
  ExpectNear(CameraTransform()->Forward(), {1, 0, 0});
  EXPECT_FLOAT_EQ(camera->fieldOfView, 70.0f);

  high->SetEnabled(false);
  Frame();
  EXPECT_EQ(brain->ActiveVirtualCamera(), low);
  ExpectNear(CameraTransform()->GetPosition(), {0, 0, -5});
  EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f);

  Engine::VirtualCamera* equal = Framed("equal", 0, 180, 5);  // same priority, enabled later: it wins
  equal->priority = 5;
  Frame();
  EXPECT_EQ(brain->ActiveVirtualCamera(), equal);
  ExpectNear(CameraTransform()->GetPosition(), {0, 0, 5});

  // One camera leaves through its game object, the other through its component; high is still
  // disabled, so no candidate remains.
  equal->GetGameObject()->SetActive(false);
  low->SetEnabled(false);
  Frame();
  EXPECT_EQ(brain->ActiveVirtualCamera(), nullptr);
  ExpectNear(CameraTransform()->GetPosition(), {0, 0, 5});  // nothing live: the camera stays
}

TEST_F(CameraBrainTest, BlendsEasedInAndOutFromTheLastShownState) {
  Engine::VirtualCamera* first = Framed("first", 0, 0, 10);
  Frame();
  ExpectNear(CameraTransform()->GetPosition(), {0, 0, -10});  // the first camera is cut to
  EXPECT_FALSE(brain->IsBlending());

  brain->defaultBlend = {Engine::BlendStyle::EaseInOut, 1.0f};
  Engine::VirtualCamera* second = Framed("second", 0, 0, 10);
  second->priority = first->priority + 1;
  second->GetTransform()->SetEulerAngles({0, 0, 0});
  // first follows the target too, so a blend from its updated pose would not start at x = 0 and
  // would miss 1.5625.
  target->SetPosition({10, 0, 0});  // both frame the moved target; the blend starts from what was shown
  Frame(0.25);
  // Smoothstep at a quarter: 0.15625 of the way from (0,0,-10) to (10,0,-10).
  ExpectNear(CameraTransform()->GetPosition(), {1.5625f, 0, -10});
  EXPECT_TRUE(brain->IsBlending());
  // At half time smoothstep gives 3 × 0.25 - 2 × 0.125 = 0.5, hence x = 5.
  Frame(0.25);
  ExpectNear(CameraTransform()->GetPosition(), {5, 0, -10});
  Frame(0.25);
  Frame(0.25);
  ExpectNear(CameraTransform()->GetPosition(), {10, 0, -10});
  EXPECT_FALSE(brain->IsBlending());
}

TEST_F(CameraBrainTest, AFreeLookCameraGoesLiveButItsRigsNeverDo) {
  auto* freeLook = Engine::GameObject::Create("free")->AddComponent<Engine::FreeLookCamera>();
  freeLook->SetFollow(target);
  freeLook->SetLookAt(target);
  freeLook->priority = 1;
  // If rigs were candidates, their 100 would beat the free-look camera's 1.
  for (int i = 0; i < Engine::FreeLookCamera::kRigCount; ++i) freeLook->GetRig(i)->priority = 100;
  Frame();
  EXPECT_EQ(brain->ActiveVirtualCamera(), freeLook);
}

}  // namespace
