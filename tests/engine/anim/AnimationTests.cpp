/*
 * Plays clips through the Animation component and checks the pose and events they leave on the
 * fixture's objects. Each test adds clips, starts them by name or automatically, runs the game
 * clock for a given time and reads the position back. Wrap modes, weights, layers and speed are
 * set on the state that the component keeps for each clip, not on the clip.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimFixture.h"
#include "engine/anim/Animation.h"

namespace {

using namespace Engine;
using AnimTesting::AnimTest;

class AnimationTest : public AnimTest {
 protected:
  AnimationTest() {
    animation = root->AddComponent<Animation>();
    Frame();  // the component starts
  }
  Animation* animation = nullptr;
};

TEST_F(AnimationTest, PlaysAClipOnceWithItsEventsAndStops) {
  AnimationClip* clip = MoveX("walk", 0, 10, 1);
  // The second event lies exactly on the clip's end, so it must still fire in the step that stops
  // the state.
  clip->AddEvent({0.5f, "Step", "left", 0, 0});
  clip->AddEvent({1.0f, "Step", "right", 0, 0});
  clip->SetCurve("arm/hand", "localEulerAngles.z", AnimationCurve::Linear(0, 0, 1, 90));
  animation->AddClip(clip);
  ASSERT_TRUE(animation->Play("walk"));
  // A name without a clip is refused, and the walk already playing goes on undisturbed.
  EXPECT_FALSE(animation->Play("run"));
  RunFor(0.5);
  EXPECT_NEAR(X(), 5.0f, 1e-3);
  EXPECT_NEAR(handTransform->GetLocalEulerAngles().z, 45.0f, 1e-2);
  EXPECT_EQ(events, std::vector<std::string>{"hero:Step(left)"});
  RunFor(0.6);
  EXPECT_EQ(X(), 10.0f);  // the last frame is shown before the state stops
  EXPECT_FALSE(animation->IsPlaying("walk"));
  // Stopping rewinds the state to 0 while the object keeps the last pose, x = 10.
  EXPECT_EQ(animation->GetState("walk")->GetTime(), 0.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"hero:Step(left)", "hero:Step(right)"}));
}

TEST_F(AnimationTest, LoopPingPongAndClampForever) {
  struct Case {
    WrapMode mode;
    double at;
    float expected;
    bool playing;
  };
  // Time 2.2 loops to 0.2, so x is 2; 1.3 on the way back reads 0.7, so x is 7; ClampForever stays
  // at 10 and still counts as playing.
  const Case cases[] = {
      {WrapMode::Loop, 2.2, 2.0f, true},
      {WrapMode::PingPong, 1.3, 7.0f, true},
      {WrapMode::ClampForever, 3.0, 10.0f, true},
  };
  for (const auto& c : cases) {
    animation->Stop();
    animation->AddClip(MoveX("clip", 0, 10, 1), "clip");
    animation->GetState("clip")->wrapMode = c.mode;
    animation->Play("clip");
    RunFor(c.at);
    EXPECT_NEAR(X(), c.expected, 1e-3) << static_cast<int>(c.mode);
    EXPECT_EQ(animation->IsPlaying("clip"), c.playing);
  }
}

TEST_F(AnimationTest, CrossFadeBlendsByWeightAndStopsTheFadedState) {
  animation->AddClip(MoveX("low", 0, 0, 1, WrapMode::Loop));
  animation->AddClip(MoveX("high", 10, 10, 1, WrapMode::Loop));
  animation->Play("low");
  RunFor(0.2);
  animation->CrossFade("high", 0.5f);
  RunFor(0.2);
  // After 0.2 of the 0.5 s fade "high" weighs 0.4 and "low" 0.6, so x is 0.6·0 + 0.4·10 = 4.
  EXPECT_NEAR(X(), 4.0f, 1e-3);
  EXPECT_NEAR(animation->GetState("high")->weight, 0.4f, 1e-4);
  RunFor(0.4);
  EXPECT_EQ(X(), 10.0f);
  EXPECT_FALSE(animation->IsPlaying("low"));
  EXPECT_TRUE(animation->IsPlaying("high"));
}

TEST_F(AnimationTest, AdditiveStatesAddTheirChangeAndSpeedScalesTime) {
  animation->AddClip(MoveX("base", 4, 4, 1, WrapMode::Loop));
  AnimationClip* bob = MoveX("bob", 0, 2, 1, WrapMode::ClampForever);
  animation->AddClip(bob);
  animation->Play("base");
  AnimationState* state = animation->GetState("bob");
  state->blendMode = AnimationBlendMode::Additive;
  state->layer = 1;
  state->speed = 2.0f;
  // A fade of 0 seconds gives the full weight at once, so the whole change is added from the
  // start.
  animation->Blend("bob", 1.0f, 0.0f);
  RunFor(0.2);
  EXPECT_NEAR(X(), 4.0f + 0.8f, 1e-3);  // 0.4 s into bob's change of 2 per second: twice the speed
}

TEST_F(AnimationTest, PlaysAutomaticallyAndSurvivesADestroyedClip) {
  auto* other = GameObject::Create("other")->AddComponent<Animation>();
  AnimationClip* clip = MoveX("idle", 0, 10, 1, WrapMode::Loop);
  clip->SetCurve("", "localPosition.y", AnimationCurve::Linear(0, 0, 1, 10));
  other->SetClip(clip);
  Frame();
  RunFor(0.5);
  // No Play call is made: the component starts its clip itself. At 10 units a second the tolerance
  // of 0.4 allows for 0.04 s of difference in the start.
  EXPECT_NEAR(other->GetTransform()->localPosition.y, 5.0f, 0.4f);
  Object::DestroyImmediate(clip);
  RunFor(0.5);  // nothing to sample, nothing breaks
  EXPECT_TRUE(console.Texts(LogType::Error).empty());
}

}  // namespace
