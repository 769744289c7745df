/*
 * Sends whole gestures through the input helper to the orbit rig and checks what the rig writes
 * into virtual cameras. A drag changes yaw and pitch targets, which the rig eases towards over
 * several frames, while a pinch steps the distance directly. The results go to the active camera,
 * which the brain then shows. Framing cameras take distance, offset and damping in their body; a
 * free-look camera takes the same requests through its lens and axes.
 */
#include <gtest/gtest.h>

#include "camera/CameraFixture.h"
#include "camera/OrbitCamera.h"
#include "engine/vcam/CameraImpulse.h"
#include "engine/vcam/FreeLookCamera.h"
#include "engine/vcam/VirtualCamera.h"

namespace {

using CameraTest::T;
using CameraTest::TouchPhase;
using Engine::FramingBody;

class OrbitCameraTest : public CameraTest::CameraTest {
 protected:
  OrbitCameraTest() {
    target = Engine::GameObject::Create("Hero")->GetTransform();
    container = Engine::GameObject::Create("VirtualCamera")->GetTransform();
    vcam1 = Prepared("vcam1", 10.0f);
    vcam2 = Prepared("vcam2", 7.0f);
    // Switched off before the first frame, so that vcam1 is the one the brain can show when the
    // rig starts.
    vcam2->GetGameObject()->SetActive(false);
    rig = cameraObject->AddComponent<HarlGame::OrbitCamera>();
    rig->followedTransform();
    rig->SetFollowedTransformField(target);
    Frame();  // the rig starts: it takes vcam1, the camera the brain is about to show
  }

  // Gives each camera a framing body with its own distance, 10 or 7, so a test can tell from the
  // distance whose settings the rig has read.
  Engine::VirtualCamera* Prepared(const char* name, float distance) {
    Engine::GameObject* object = Engine::GameObject::Create(name);
    object->GetTransform()->SetParent(container);
    auto* vcam = object->AddComponent<Engine::VirtualCamera>();
    vcam->SetBody<FramingBody>()->cameraDistance = distance;
    return vcam;
  }
  // The cast is unchecked and holds only for cameras whose body is a FramingBody, as those from
  // Prepared are.
  static FramingBody* Body(Engine::VirtualCamera* vcam) { return static_cast<FramingBody*>(vcam->Body()); }

  // A drag: the finger comes down at `from`, moves a little (the rig records the position), then to `to`.
  void Drag(glm::vec2 from, glm::vec2 to) {
    // Turning is measured from the recorded position, 10 to the right of `from`. Callers therefore
    // add 10 to the width they want: 960 to 1162 turns by 192.
    Touches({T(0, from, TouchPhase::Began)});
    Touches({T(0, from + glm::vec2(10, 0), TouchPhase::Moved, {10, 0})});
    Touches({T(0, to, TouchPhase::Moved, to - from - glm::vec2(10, 0))});
  }
  void Lift(glm::vec2 at) {
    Touches({T(0, at, TouchPhase::Ended)});
    // A frame without touches lets the finished gesture settle before the next one begins.
    Touches({});
  }
  // The fingers start 200 apart and the distance changes by `step` in each frame. A step must be
  // larger than 4 in size, or the input helper raises no zoom for it.
  void Pinch(int frames, float step) {
    Touches({T(0, {800, 500}, TouchPhase::Began), T(1, {1000, 500}, TouchPhase::Began)});
    for (int i = 1; i <= frames; ++i) {
      Touches({T(0, {800, 500}, TouchPhase::Stationary), T(1, {1000 + step * i, 500}, TouchPhase::Moved)});
    }
    Touches({});
  }

  Engine::Transform* target = nullptr;
  Engine::Transform* container = nullptr;
  Engine::VirtualCamera* vcam1 = nullptr;
  Engine::VirtualCamera* vcam2 = nullptr;
  HarlGame::OrbitCamera* rig = nullptr;
};

TEST_F(OrbitCameraTest, StartWritesTheStoredSettingsIntoTheActiveCamera) {
  EXPECT_EQ(rig->ActiveVirtualCamera(), vcam1);
  EXPECT_EQ(vcam1->Follow(), target);
  EXPECT_EQ(vcam1->LookAt(), target);
  EXPECT_FLOAT_EQ(Body(vcam1)->cameraDistance, 10.0f);
  EXPECT_EQ(Body(vcam1)->trackedObjectOffset, glm::vec3(0, 1.8f, 0));
  EXPECT_NEAR(vcam1->GetTransform()->GetEulerAngles().x, 45.0f, 1e-3f);
  EXPECT_EQ(Body(vcam1)->xDamping, 1.0f);  // zero during the first frame, the stored damping after it
  // The brain shows it: 10 behind the offset target along the 45-degree view.
  const glm::vec3 seen = camera->GetTransform()->GetPosition();
  // The height is the offset 1.8 plus 10 times the sine of 45 degrees, about 8.87.
  EXPECT_NEAR(seen.y, 1.8f + 10.0f * std::sqrt(0.5f), 1e-3f);
}

// 192 is a tenth of the 1920 width and turns the yaw by 18 degrees. 108 is a tenth of the 1080
// height and takes 4.5 degrees off the starting pitch of 45, which leaves 40.5. These are targets;
// the shown angle trails behind them.
TEST_F(OrbitCameraTest, ADragTurnsTheTargetsByTheScreenShare) {
  Drag({960, 540}, {960 + 10 + 192, 540 + 108});
  EXPECT_NEAR(rig->TargetYaw(), 18.0f, 1e-4f);
  EXPECT_NEAR(rig->TargetPitch(), 40.5f, 1e-4f);
  // The first eased frame covers 12.62 percent of the gap, about 2.27 of the 18 degrees.
  EXPECT_NEAR(rig->yawAngle, 18.0f * 0.1262f, 1e-4f);  // the first eased frame after creation
  Lift({1162, 648});
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FALSE(rig->IsEasing());
  // The easing may stop up to 0.1 degrees short of its target, so the later checks start from the
  // angle actually reached.
  EXPECT_NEAR(rig->yawAngle, 18.0f, 0.1f);
  EXPECT_NEAR(vcam1->GetTransform()->GetEulerAngles().y, rig->yawAngle, 1e-3f);
  const float start = rig->yawAngle;
  Drag({960, 540}, {960 + 10 + 192, 540});
  EXPECT_NEAR(rig->yawAngle, start + (rig->TargetYaw() - start) * 0.7968f, 1e-3f);  // brisk after a stop
}

// Both drags run at the same height and differ only in where they begin: 0.2 of the width lies in
// the corner, 0.4 lies outside it.
TEST_F(OrbitCameraTest, DragsInTheJoystickCornerMoveNothing) {
  Drag({0.2f * 1920, 0.3f * 1080}, {0.2f * 1920 + 200, 0.3f * 1080});
  EXPECT_FALSE(rig->IsEasing());
  EXPECT_EQ(rig->yawAngle, 0.0f);
  Lift({0.2f * 1920 + 200, 0.3f * 1080});
  Drag({0.4f * 1920, 0.3f * 1080}, {0.4f * 1920 + 200, 0.3f * 1080});
  EXPECT_TRUE(rig->IsEasing());
}

TEST_F(OrbitCameraTest, ThePitchTargetStopsAtItsBoundsAndASyncedLookUpIsClamped) {
  // At 4.5 degrees for each 108 units, a downward drag of 1000 would raise the pitch from 45 to
  // about 86.7, so the bound of 80 cuts in.
  Drag({960, 540}, {970, 540 - 1000});
  EXPECT_EQ(rig->TargetPitch(), 80.0f);
  Lift({970, -460});
  for (int i = 0; i < 90; ++i) Frame();

  vcam1->GetTransform()->SetEulerAngles({-10, 0, 0});
  rig->SyncVirtualCamera(vcam1);
  // A look-up of -10 reads back as 350. The clamp sees a value above 80 and not one below 0, so
  // even the purely horizontal drag that follows puts the pitch target at 80.
  EXPECT_NEAR(rig->pitchAngle, 350.0f, 1e-3f);
  Drag({960, 540}, {1000, 540});
  EXPECT_EQ(rig->TargetPitch(), 80.0f);
}

TEST_F(OrbitCameraTest, EachRecognisedPinchFrameStepsTheDistance) {
  struct Case {
    float start;
    int frames;
    float step;
    float expected;
  };
  // Each frame with a step of 5 changes the distance by 0.65: spreading takes 10 to 6.75 in five
  // frames, closing takes it to 13.25. One step from 3.5 would give 2.85, which is held at the
  // minimum of 3.
  for (const Case& c : {Case{10, 5, 5, 6.75f}, Case{10, 5, -5, 13.25f}, Case{3.5f, 1, 5, 3.0f}}) {
    rig->SetDistance(c.start);
    Pinch(c.frames, c.step);
    EXPECT_NEAR(rig->distance, c.expected, 1e-4f) << c.start << " " << c.step;
    EXPECT_NEAR(Body(vcam1)->cameraDistance, c.expected, 1e-4f);
  }
  rig->isCanFingerZoom = false;
  // The steps are still large enough for the input helper to raise zooms; the rig ignores them,
  // and the distance stays at the 3 left by the last case.
  Pinch(2, 5);
  EXPECT_NEAR(rig->distance, 3.0f, 1e-4f);
}

TEST_F(OrbitCameraTest, ResetWithForceJumpsThisFrameAndGlidesAgainAfterIt) {
  rig->damping = {2, 3, 4};
  rig->Reset(true);
  // Without damping the camera snaps to its place in this frame. The next frame puts the stored
  // values back, or every later movement would snap as well.
  EXPECT_EQ(Body(vcam1)->xDamping, 0.0f);
  Frame();
  EXPECT_EQ(Body(vcam1)->xDamping, 2.0f);
  EXPECT_EQ(Body(vcam1)->zDamping, 4.0f);
  rig->SetDamping({7, 7, 7});  // not stored: Reset(false) brings back the field's damping at once
  EXPECT_EQ(rig->damping, glm::vec3(2, 3, 4));
  rig->Reset(false);
  EXPECT_EQ(Body(vcam1)->yDamping, 3.0f);
}

TEST_F(OrbitCameraTest, SwitchingActivatesOnePreparedCameraAndReadsItsSettings) {
  rig->SwitchVirtualCamera(0);
  EXPECT_TRUE(vcam1->GetGameObject()->ActiveSelf());
  // Numbers count from 1, so 2 selects vcam2; the call with 0 above left vcam1 on.
  rig->SwitchVirtualCamera(2);
  EXPECT_FALSE(vcam1->GetGameObject()->ActiveSelf());
  EXPECT_TRUE(vcam2->GetGameObject()->ActiveSelf());
  EXPECT_EQ(rig->ActiveVirtualCamera(), vcam2);
  EXPECT_FLOAT_EQ(rig->distance, 7.0f);
  console.Clear();
  rig->SwitchVirtualCamera(3);
  EXPECT_TRUE(console.Contains("no VirtualCamera type: 3"));
  // With an unknown number the current camera object is switched off, yet the rig still names
  // vcam2 as its active camera.
  EXPECT_FALSE(vcam2->GetGameObject()->ActiveSelf());
  EXPECT_EQ(rig->ActiveVirtualCamera(), vcam2);

  // vcam2 is switched off at this point, so the checks also show that these calls reach inactive
  // cameras.
  rig->SetAllVirtualCameraDistance(15);
  rig->SetAllVirtualCameraAimOffset({0, 2, 0});
  EXPECT_FLOAT_EQ(Body(vcam1)->cameraDistance, 15.0f);
  EXPECT_FLOAT_EQ(Body(vcam2)->cameraDistance, 15.0f);
  EXPECT_EQ(Body(vcam1)->trackedObjectOffset, glm::vec3(0, 2, 0));
}

// A scene whose camera is a free-look one, without a framing body, so the rig has to translate its
// settings.
class FreeLookRigTest : public CameraTest::CameraTest {
 protected:
  FreeLookRigTest() {
    freeLook = Engine::GameObject::Create("free")->AddComponent<Engine::FreeLookCamera>();
    rig = cameraObject->AddComponent<HarlGame::OrbitCamera>();
    Frame();
  }
  Engine::FreeLookCamera* freeLook = nullptr;
  HarlGame::OrbitCamera* rig = nullptr;
};

TEST_F(FreeLookRigTest, DistanceBecomesFieldOfViewPitchTheVerticalAxisYawAChange) {
  EXPECT_EQ(rig->ActiveVirtualCamera(), freeLook);
  EXPECT_FLOAT_EQ(freeLook->lens.fieldOfView, 45.0f);  // distance 10 at start
  rig->SetDistance(12);
  // Two more units of distance add 8 degrees to the 45, four degrees per unit.
  EXPECT_FLOAT_EQ(freeLook->lens.fieldOfView, 53.0f);
  rig->SetPitchAngle(45);
  EXPECT_FLOAT_EQ(freeLook->verticalAxis.value, 0.75f);
  rig->SetYawAngle(30);
  EXPECT_FLOAT_EQ(freeLook->horizontalAxis.value, 30.0f);  // simple follow: the change since the last yaw
  rig->SetYawAngle(40);
  EXPECT_FLOAT_EQ(freeLook->horizontalAxis.value, 10.0f);
  // In world space the axis takes the yaw itself: going from 40 to 50 writes 50, where simple
  // follow would write the change of 10.
  freeLook->bindingMode = Engine::BindingMode::WorldSpace;
  rig->SetYawAngle(50);
  EXPECT_FLOAT_EQ(freeLook->horizontalAxis.value, 50.0f);
  rig->SetAimOffset({0, 3, 0});
  for (int i = 0; i < Engine::FreeLookCamera::kRigCount; ++i) {
    EXPECT_EQ(static_cast<Engine::Composer*>(freeLook->GetRig(i)->Aim())->trackedObjectOffset,
              glm::vec3(0, 3, 0));
  }
  rig->SetDamping({5, 5, 5});  // a free-look camera has no framing body: nothing to write, nothing fails
  rig->SetFieldOfView(33);
  EXPECT_FLOAT_EQ(freeLook->lens.fieldOfView, 33.0f);
  rig->SyncVirtualCamera(freeLook);
  // No frame runs in between, so it is the sync call that carries the lens value over to the real
  // camera.
  EXPECT_FLOAT_EQ(camera->fieldOfView, 33.0f);
}

// Uses no fixture, so the camera object carries only what is added here. The message appears while
// the rig is being added, before any frame runs, and the frame loop is reset on both sides to keep
// the objects out of other tests.
TEST(OrbitCameraSetup, WithoutABrainTheRigSaysSo) {
  TestSupport::ConsoleCapture console;
  Engine::FrameLoop::Reset();
  Engine::GameObject* object = Engine::GameObject::Create("Main Camera");
  object->AddComponent<Engine::Camera>();
  object->AddComponent<HarlGame::OrbitCamera>();
  EXPECT_TRUE(console.Contains("needs the virtual-camera brain"));
  Engine::FrameLoop::Reset();
}

TEST_F(OrbitCameraTest, ShakeEmitsFromTheActiveCamerasImpulseSource) {
  rig->ShakeCamera({0, 0, 0}, {0, 1, 0}, 2, 3, 0.5f);
  EXPECT_EQ(Engine::CameraImpulses::RunningCount(), 0);  // no source yet
  // The source is looked up when a shake is requested, so one added after the rig has started is
  // still found.
  auto* source = vcam1->GetGameObject()->AddComponent<Engine::ImpulseSource>();
  rig->ShakeCamera({0, 0, 0}, {0, 1, 0}, 2, 3, 0.5f);
  EXPECT_EQ(Engine::CameraImpulses::RunningCount(), 1);
  EXPECT_EQ(source->definition.amplitudeGain, 2.0f);
  EXPECT_EQ(source->definition.frequencyGain, 3.0f);
  EXPECT_EQ(source->definition.timeEnvelope.sustainTime, 0.5f);
}

TEST_F(OrbitCameraTest, ADestroyedRigTakesItsHandlersWithIt) {
  EXPECT_EQ(input->singleMove.Count(), 2u);  // the log's and the rig's
  Engine::Object::Destroy(rig);
  Frame();
  EXPECT_EQ(input->singleMove.Count(), 1u);
  EXPECT_EQ(input->zoomMove.Count(), 1u);
  // The drag is sent after the rig is gone: a handler left behind would be called on a destroyed
  // object, while the log's own handler must still receive the moves.
  Drag({960, 540}, {1200, 540});
  EXPECT_FALSE(log.empty());
}

// Whole turns are removed first, keeping the sign, and the rest is then limited: 725 becomes 5 and
// fits into 0 to 80, while 90 has no turn to lose and is cut to 80.
TEST(OrbitCameraAngles, ClampAngleKeepsOneTurnWithItsSign) {
  using HarlGame::OrbitCamera;
  struct Case {
    float angle, min, max, expected;
  };
  for (const Case& c : {Case{-370, -360, 360, -10}, Case{370, -360, 360, 10}, Case{90, 0, 80, 80},
                        Case{-5, 0, 80, 0}, Case{725, 0, 80, 5}}) {
    EXPECT_FLOAT_EQ(OrbitCamera::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
  }
}

}  // namespace
