#include <gtest/gtest.h>

#include "engine/anim/AnimFixture.h"
#include "engine/anim/Animator.h"

namespace {

using namespace Engine;
using AnimTesting::AnimTest;

// Idle (x = 0), Run (x = 10) and Jump (y from 0 to 1 in one second, once): Speed moves between idle and
// run, the Jump trigger jumps from any state, and a jump ends into idle at its exit time.
class AnimatorTest : public AnimTest {
 protected:
  AnimatorTest() {
    controller = AnimatorController::Create("hero");
    controller->parameters = {{"Speed", AnimatorParameterType::Float},
                              {"Jump", AnimatorParameterType::Trigger},
                              {"Grounded", AnimatorParameterType::Bool, 0, 0, true}};
    AnimationClip* jump = AnimationClip::Create("jump");
    jump->SetCurve("", "localPosition.y", AnimationCurve::Linear(0, 0, 1, 1));
    jump->AddEvent({0.5f, "Apex", "", 0, 0});
    AnimatorLayer base;
    base.states = {{"Idle", MoveX("idle", 0, 0, 1, WrapMode::Loop), 1.0f, "ground", false},
                   {"Run", MoveX("run", 10, 10, 1, WrapMode::Loop), 1.0f, "ground", false},
                   {"Jump", jump, 1.0f, "air", false}};
    AnimatorTransition toRun{0, 1, {{"Speed", AnimatorConditionMode::Greater, 0.1f}}};
    toRun.duration = 0.2f;
    AnimatorTransition toIdle{1, 0, {{"Speed", AnimatorConditionMode::Less, 0.1f}}};
    toIdle.duration = 0.0f;
    AnimatorTransition jumpNow{
        -1, 2, {{"Jump", AnimatorConditionMode::If}, {"Grounded", AnimatorConditionMode::If}}};
    jumpNow.duration = 0.0f;
    AnimatorTransition land{2, 0, {}};
    land.hasExitTime = true;
    land.exitTime = 1.0f;
    land.duration = 0.0f;
    base.transitions = {toRun, toIdle, jumpNow, land};
    controller->layers = {base};
    animator = root->AddComponent<Animator>();
    animator->SetController(controller);
    Frame();
  }
  bool InState(const char* name) const { return animator->GetCurrentAnimatorStateInfo(0).IsName(name); }

  AnimatorController* controller = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TransitionsFollowParameterChanges) {
  EXPECT_TRUE(InState("Idle"));
  EXPECT_TRUE(InState("Base Layer.Idle"));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("ground"));
  animator->SetFloat("Speed", 1.0f);
  Frame();  // the transition starts
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Run"));
  RunFor(0.1);
  EXPECT_NEAR(X(), 5.0f, 0.01f);
  RunFor(0.2);
  EXPECT_TRUE(InState("Run"));
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_EQ(X(), 10.0f);
  animator->SetFloat("Speed", 0.0f);
  Frame();
  EXPECT_TRUE(InState("Idle"));
  EXPECT_EQ(X(), 0.0f);
}

TEST_F(AnimatorTest, TriggersAreUsedUpAndExitTimesEndStates) {
  animator->SetBool("Grounded", false);
  animator->SetTrigger("Jump");
  Frame();
  EXPECT_TRUE(InState("Idle"));  // a condition fails: the trigger waits
  animator->SetBool("Grounded", true);
  Frame();
  EXPECT_TRUE(InState("Jump"));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("air"));
  RunFor(0.5);
  EXPECT_NEAR(root->GetTransform()->localPosition.y, 0.5f, 0.05f);
  EXPECT_EQ(events, std::vector<std::string>{"hero:Apex()"});
  EXPECT_TRUE(InState("Jump"));  // the trigger was used: no jump again from any state
  RunFor(0.6);
  EXPECT_TRUE(InState("Idle"));
}

TEST_F(AnimatorTest, PlayCrossFadeAndOverrideLayers) {
  AnimatorLayer wave;
  wave.name = "Wave";
  wave.defaultWeight = 0.5f;
  wave.states = {{"Wave", MoveX("wave", 20, 20, 1, WrapMode::Loop), 1.0f, "", false}};
  controller->layers.push_back(wave);
  animator->SetController(controller);
  Frame();
  EXPECT_EQ(animator->LayerCount(), 2);
  EXPECT_NEAR(X(), 10.0f, 1e-4);  // idle's 0 with wave's 20 over it at half weight
  animator->SetLayerWeight(animator->GetLayerIndex("Wave"), 0.0f);
  animator->SetFloat("Speed", 1.0f);  // else Run would leave for Idle at once
  ASSERT_TRUE(animator->Play("Run"));
  Frame();
  EXPECT_EQ(X(), 10.0f);
  EXPECT_FALSE(animator->Play("Fly"));
  animator->CrossFadeInFixedTime("Idle", 0.5f);
  RunFor(0.2);
  EXPECT_NEAR(X(), 6.0f, 0.01f);
  animator->Play("Run", 0, 0.5f);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5);
  EXPECT_FALSE(animator->IsInTransition(0));
}

// The same parameter changes stepped at 30 and at 60 frames per second end in the same state at the same
// place.
TEST_F(AnimatorTest, FrameRateDoesNotChangeTheOutcome) {
  auto run = [this](double step) {
    root->GetTransform()->localPosition = glm::vec3(0.0f);  // the pose to go back to, for both runs
    animator->SetController(controller);
    animator->Step(0.0f);
    std::vector<float> samples;
    const int perSample = static_cast<int>(std::lround((1.0 / 30.0) / step));
    for (int frame = 1; frame <= 90 * perSample; ++frame) {
      const double t = frame * step;
      if (std::abs(t - 0.5) < step / 2) animator->SetFloat("Speed", 1.0f);
      if (std::abs(t - 1.5) < step / 2) animator->SetTrigger("Jump");
      animator->Step(static_cast<float>(step));
      if (frame % perSample == 0) samples.push_back(X() + root->GetTransform()->localPosition.y * 100.0f);
    }
    return samples;
  };
  root->GetComponent<Animator>()->SetEnabled(false);  // stepped by hand here
  const auto at30 = run(1.0 / 30.0);
  const auto at60 = run(1.0 / 60.0);
  ASSERT_EQ(at30.size(), at60.size());
  for (std::size_t i = 0; i < at30.size(); ++i) {
    // A transition starts at the first frame after the change, so the two runs may differ by one frame's
    // worth of blend while it lasts.
    EXPECT_NEAR(at30[i], at60[i], 10.0f / 0.2f / 60.0f + 1e-3) << "sample " << i;
  }
  EXPECT_NEAR(at30.back(), at60.back(), 1e-3);
  EXPECT_TRUE(InState("Run"));  // ran, jumped, landed and ran on in both
}

}  // namespace
