/*
 * Drives single tweens through simulated frames and checks their values, their state and the order
 * of their callbacks. Values are read at times where linear easing gives an easy fraction, and
 * callbacks append names to the fixture's shared event list. A tween made before the runner's
 * first frame doesn't move in that frame, so tests either run one frame first or allow for it.
 * Later tests cover ids and targets, exceptions from user code, release of callbacks, and library
 * defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/tween/TweenFixture.h"

namespace {

using namespace Engine::Tweening;
using TweenTesting::TweenTest;

class TweenerTest : public TweenTest {};

TEST_F(TweenerTest, MovesFromTheValueAtStartToTheEndAndIsKilledWhenComplete) {
  value = 2.0f;
  auto tween = TweenValue(12.0f, 1.0f);
  tween->OnPlay(Note("play")).OnStart(Note("start")).OnStepComplete(Note("step"));
  tween->OnComplete(Note("complete")).OnKill(Note("kill"));
  Frame();  // the runner starts: tweens move from the next frame
  value = 2.0f;
  RunFor(0.5);
  EXPECT_NEAR(value, 7.0f, 1e-4);
  EXPECT_EQ(Tweens::TotalPlayingTweens(), 1);
  // At 1.1 seconds the tween is past its end. It must stop exactly on 12 rather than overshoot,
  // and the events must come in the order listed below.
  RunFor(0.6);
  EXPECT_FLOAT_EQ(value, 12.0f);
  EXPECT_FALSE(tween->IsActive());
  EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"play", "start", "step", "complete", "kill"}));
}

// The same tweens stepped at 30 and at 60 frames per second land on the same values at the same times.
TEST_F(TweenerTest, FrameRateDoesNotChangeWhereATweenIs) {
  // Each run starts the frame loop, the clock and the library over, so that the second doesn't
  // continue from the first. The tween refers to local variables, which is fine because it
  // completes after 0.25 + 5 * 0.7 = 3.75 seconds and the run lasts 5.
  auto run = [this](double step) {
    Engine::FrameLoop::Reset();
    Engine::Time::SetClock(clock);
    Tweens::Reset();
    Frame(step);
    float x = 0.0f;
    int steps = 0;
    auto tween = Tweens::To<float>([&] { return x; }, [&](float v) { x = v; }, 10.0f, 0.7f);
    tween->SetEase(Ease::InOutSine).SetLoops(5, LoopType::Yoyo).SetDelay(0.25f).OnStepComplete([&] {
      ++steps;
    });
    std::vector<float> samples;
    // One frame per sample at 30 frames per second and two at 60, so both runs sample the same
    // moments. Rounding guards against a quotient just under 2, which a plain cast would turn into
    // 1.
    const int perSample = static_cast<int>(std::lround((1.0 / 30.0) / step));
    for (int frame = 1; frame <= 150 * perSample; ++frame) {
      Frame(step);
      // Packs the finished loops and the value into one number: 3 loops and a value of 4 give
      // 3004. A loop that ends at different samples in the two runs then shows up as a difference
      // of about 1000.
      if (frame % perSample == 0) samples.push_back(x + static_cast<float>(steps) * 1000.0f);
    }
    return samples;
  };
  const auto at30 = run(1.0 / 30.0);
  const auto at60 = run(1.0 / 60.0);
  ASSERT_EQ(at30.size(), at60.size());
  for (std::size_t i = 0; i < at30.size(); ++i) EXPECT_NEAR(at30[i], at60[i], 2e-3) << "sample " << i;
  EXPECT_NEAR(at30.back(), 5000.0f + 10.0f, 1e-3);  // five loops, an odd count of yoyo loops ends at the end
}

TEST_F(TweenerTest, LoopTypes) {
  struct Case {
    LoopType type;
    int loops;
    double at;
    float expected;
  };
  // With loops of one second from 0 to 10, Yoyo at 1.25 has come back a quarter, to 7.5, and two
  // Yoyo loops end at 0. Incremental adds 10 per finished loop, so 1.5 gives 10 + 5. Times past
  // the last loop check the resting value.
  const Case cases[] = {
      {LoopType::Restart, 3, 1.5, 5.0f},      {LoopType::Restart, 3, 3.5, 10.0f},
      {LoopType::Yoyo, 3, 1.25, 7.5f},        {LoopType::Yoyo, 2, 2.5, 0.0f},
      {LoopType::Yoyo, 3, 3.5, 10.0f},        {LoopType::Incremental, 3, 1.5, 15.0f},
      {LoopType::Incremental, 3, 3.5, 30.0f},
  };
  for (const auto& c : cases) {
    // Some cases stop in the middle of a loop, and that tween would go on writing to value during
    // the next case.
    Tweens::KillAll();
    Frame();
    value = 0.0f;
    auto tween = TweenValue(10.0f, 1.0f);
    tween->SetLoops(c.loops, c.type);
    // Steps of 1/60 land exactly on 1.25 seconds after 75 frames. Steps of 1/30 would need 37.5
    // frames, and RunFor would round to 38 and miss the expected value.
    RunFor(c.at, 1.0 / 60.0);
    EXPECT_NEAR(value, c.expected, 1e-3) << static_cast<int>(c.type) << " x" << c.loops << " at " << c.at;
  }
}

TEST_F(TweenerTest, EndlessLoopsRunUntilKilled) {
  auto tween = TweenValue(1.0f, 0.5f);
  tween->SetLoops(-1, LoopType::Yoyo);
  int steps = 0;
  tween->OnStepComplete([&] { ++steps; });
  Frame();
  // 10.2 seconds hold 20 whole loops of 0.5. The next loop runs forward, and 0.2 seconds into it
  // the value is 0.2 / 0.5 = 0.4.
  RunFor(10.2);
  EXPECT_TRUE(tween->IsPlaying());
  EXPECT_EQ(steps, 20);
  EXPECT_NEAR(value, 0.4f, 1e-3);
  EXPECT_TRUE(std::isinf(tween->Duration()));
  // Kill without completing leaves the value where it is, which the check after more frames
  // confirms.
  tween->Kill();
  RunFor(0.2);
  EXPECT_NEAR(value, 0.4f, 1e-3);
}

TEST_F(TweenerTest, DelayFromRelativeAndSpeedBased) {
  Frame();
  auto delayed = TweenValue(10.0f, 1.0f);
  // The delay also holds back the start callback. After 1 second in all, the tween has run for 0.5
  // and stands at 5.
  delayed->SetDelay(0.5f).OnStart(Note("start"));
  RunFor(0.4);
  EXPECT_EQ(value, 0.0f);
  EXPECT_TRUE(events.empty());
  RunFor(0.6);
  EXPECT_NEAR(value, 5.0f, 1e-3);
  EXPECT_EQ(events, std::vector<std::string>{"start"});
  delayed->Kill();

  float from = 4.0f;
  auto fromTween = Tweens::To<float>([&] { return from; }, [&](float v) { from = v; }, 0.0f, 1.0f);
  fromTween->SetEase(Ease::Linear);
  // From takes the current value, 4, as the end and the given 10 as the start. The 0 passed to To
  // plays no part: it would give 5 at half time instead of 7.
  fromTween->From(10.0f);
  EXPECT_EQ(from, 10.0f);  // shown at once
  RunFor(0.5);
  EXPECT_NEAR(from, 7.0f, 1e-3);  // halfway from 10 back to 4

  float relative = 2.0f;
  auto relativeTween =
      Tweens::To<float>([&] { return relative; }, [&](float v) { relative = v; }, 3.0f, 1.0f);
  // The end value becomes an offset from the start: 2 + 3 = 5.
  relativeTween->SetRelative();
  RunFor(1.1);
  EXPECT_FLOAT_EQ(relative, 5.0f);

  float speed = 0.0f;
  auto speedTween = Tweens::To<float>([&] { return speed; }, [&](float v) { speed = v; }, 10.0f, 5.0f);
  // The last argument of To now means units per second. Covering 10 units at 5 per second takes 2
  // seconds, so after 1 second the value is 5.
  speedTween->SetSpeedBased().SetEase(Ease::Linear);
  RunFor(1.0);
  EXPECT_NEAR(speed, 5.0f, 1e-3);
  EXPECT_FLOAT_EQ(speedTween->Duration(), 2.0f);
}

TEST_F(TweenerTest, Control) {
  Frame();
  auto tween = TweenValue(10.0f, 1.0f);
  // Auto-kill is off because the test completes the tween and then goes on controlling it.
  tween->SetAutoKill(false).OnPause(Note("pause")).OnPlay(Note("play")).OnRewind(Note("rewind"));
  tween->OnComplete(Note("complete"));
  RunFor(0.3);
  tween->Pause();
  RunFor(0.3);
  EXPECT_NEAR(value, 3.0f, 1e-3);
  tween->Play();
  RunFor(0.2);
  EXPECT_NEAR(value, 5.0f, 1e-3);
  // Goto leaves the tween stopped at the new position, but without a pause callback.
  tween->Goto(0.8f);
  EXPECT_NEAR(value, 8.0f, 1e-3);
  EXPECT_FALSE(tween->IsPlaying());
  tween->PlayBackwards();
  // 0.9 seconds is more than the 0.8 left to walk back. The tween stops at the start and stays
  // active.
  RunFor(0.9);
  EXPECT_EQ(value, 0.0f);
  EXPECT_FALSE(tween->IsPlaying());
  tween->Complete();
  EXPECT_EQ(value, 10.0f);
  EXPECT_TRUE(tween->IsActive());  // auto-kill off
  tween->Restart();
  EXPECT_EQ(value, 0.0f);
  // Twice the speed turns 0.2 seconds into 0.4 of the tween.
  tween->SetTimeScale(2.0f);
  RunFor(0.2);
  EXPECT_NEAR(value, 4.0f, 1e-3);
  tween->Rewind();
  EXPECT_EQ(value, 0.0f);
  // In order: the first play, Pause, Play, PlayBackwards, arrival at the start, Complete, the
  // rewind and play that Restart makes, and the last Rewind.
  EXPECT_EQ(events, (std::vector<std::string>{"play", "pause", "play", "play", "rewind", "complete", "rewind",
                                              "play", "rewind"}));
  // With true the tween jumps to its end before it is killed.
  tween->Kill(true);
  EXPECT_EQ(value, 10.0f);
  EXPECT_FALSE(tween->IsActive());
  tween->Play();  // a killed tween ignores control
  EXPECT_FALSE(tween->IsPlaying());
}

TEST_F(TweenerTest, UpdateTypesAndUnscaledTime) {
  Frame();
  float normal = 0, late = 0, fixed = 0, manual = 0, unscaled = 0;
  // The target is held by reference, so the floats above have to outlive the frames run here.
  auto make = [](float& target) {
    auto t = Tweens::To<float>([&target] { return target; }, [&target](float v) { target = v; }, 1.0f, 1.0f);
    t->SetEase(Ease::Linear);
    return t;
  };
  make(normal);
  make(late)->SetUpdate(UpdateType::Late);
  make(fixed)->SetUpdate(UpdateType::Fixed);
  make(manual)->SetUpdate(UpdateType::Manual);
  make(unscaled)->SetUpdate(UpdateType::Normal, true);
  Frame(0.1);
  EXPECT_NEAR(normal, 0.1f, 1e-5);
  EXPECT_NEAR(late, 0.1f, 1e-5);
  EXPECT_NEAR(fixed, 0.1f, 1e-5);  // five fixed steps of 0.02
  EXPECT_EQ(manual, 0.0f);
  Frame(0.03);
  EXPECT_NEAR(fixed, 0.12f, 1e-5);  // one whole step; 0.01 waits for the next frame
  // A manual tween ignores the frames run so far and moves only by this call.
  Tweens::ManualUpdate(0.25f, 0.25f);
  EXPECT_NEAR(manual, 0.25f, 1e-5);
  // With time stopped, the normal tween keeps its 0.1 + 0.03, while the unscaled one adds another
  // 0.1.
  Engine::Time::SetTimeScale(0.0f);
  Frame(0.1);
  EXPECT_NEAR(normal, 0.13f, 1e-5);
  EXPECT_NEAR(unscaled, 0.23f, 1e-5);
}

// A late tween has moved only after the update step: a behaviour reading in its update sees last frame's.
TEST_F(TweenerTest, LateTweensMoveAfterTheUpdateStep) {
  struct Reader : Engine::Behaviour {
    void OnUpdate() override { seen.push_back(*source); }
    float* source = nullptr;
    std::vector<float> seen;
  };
  auto* reader = Engine::GameObject::Create()->AddComponent<Reader>();
  reader->source = &value;
  TweenValue(1.0f, 1.0f)->SetUpdate(UpdateType::Late);
  // The first frame only starts the runner. The second moves the value to 0.1 after the reader's
  // update, and the third shows 0.1 to the reader before moving on to 0.2.
  Frame(0.1);
  Frame(0.1);
  Frame(0.1);
  ASSERT_EQ(reader->seen.size(), 3u);
  EXPECT_NEAR(reader->seen[2], 0.1f, 1e-5);  // the tween's first move was in frame 2's late update
  EXPECT_NEAR(value, 0.2f, 1e-5);
}

TEST_F(TweenerTest, IdsTargetsAndDestroyedTargets) {
  Frame();
  auto* a = Engine::GameObject::Create("a");
  auto* b = Engine::GameObject::Create("b");
  float x = 0, y = 0, z = 0;
  auto tx = Tweens::To<float>([&] { return x; }, [&](float v) { x = v; }, 1.0f, 1.0f);
  tx->SetTarget(a).SetId(std::string("ui")).OnKill(Note("kill x"));
  auto ty = Tweens::To<float>([&] { return y; }, [&](float v) { y = v; }, 1.0f, 1.0f);
  ty->SetTarget(a).SetId(std::int64_t{7});
  auto tz = Tweens::To<float>([&] { return z; }, [&](float v) { z = v; }, 1.0f, 1.0f);
  tz->SetTarget(b).OnKill(Note("kill z")).OnUpdate(Note("update z"));

  EXPECT_EQ(Tweens::TweensByTarget(a).size(), 2u);
  EXPECT_TRUE(Tweens::IsTweening(std::int64_t{7}));
  // The type is part of an id: the number 7 and the text "7" don't match.
  EXPECT_FALSE(Tweens::IsTweening(std::string("7")));
  // Calls by target or id return how many tweens they affected. Killing by target afterwards still
  // counts both, whether paused or playing.
  EXPECT_EQ(Tweens::PauseTarget(a), 2);
  EXPECT_EQ(Tweens::Play(std::string("ui")), 1);
  EXPECT_EQ(Tweens::KillTarget(a), 2);
  EXPECT_FALSE(tx->IsActive());
  EXPECT_FALSE(ty->IsActive());

  Engine::Object::Destroy(b);
  Frame();  // b goes at the end of this frame
  // Read after b's last frame, in which its tween updated once. Later frames must neither move z
  // nor add a second "update z".
  const float last = z;
  Frame();
  Frame();
  EXPECT_FALSE(tz->IsActive());
  EXPECT_EQ(z, last);
  // The destroyed target's tween went quietly: no kill callback.
  EXPECT_EQ(events, (std::vector<std::string>{"kill x", "update z"}));
  EXPECT_TRUE(console.Lines().empty());
  EXPECT_EQ(Tweens::TotalActiveTweens(), 0);

  // The end of a tween with a destroyed target is silent by default and leaves a message only at
  // this log level.
  Tweens::logBehaviour = LogBehaviour::Verbose;
  auto* c = Engine::GameObject::Create("c");
  Tweens::To<float>([&] { return x; }, [&](float v) { x = v; }, 1.0f, 1.0f)->SetTarget(c);
  Engine::Object::DestroyImmediate(c);
  Frame();
  EXPECT_TRUE(console.Contains("its target was destroyed"));
}

// Exceptions from user code end up in the console instead of leaving Frame, so one bad tween can't
// stop the loop or the other tweens.
TEST_F(TweenerTest, FailingCallbacksAndSettersAreReported) {
  Frame();
  auto tween = TweenValue(1.0f, 1.0f);
  tween->OnUpdate([] { throw std::runtime_error("update broke"); });
  auto broken = Tweens::To<float>([] { return 0.0f; },
                                  [](float) { throw std::runtime_error("setter broke"); }, 1.0f, 1.0f);
  Frame();
  EXPECT_TRUE(tween->IsPlaying());   // a failing callback does not stop its tween
  EXPECT_FALSE(broken->IsActive());  // a failing setter does
  EXPECT_TRUE(console.Contains("update broke"));
  EXPECT_TRUE(console.Contains("setter broke"));
}

TEST_F(TweenerTest, KillFromItsOwnCallbackReleasesAfterwards) {
  Frame();
  auto holder = std::make_shared<int>(1);
  std::weak_ptr<int> watch = holder;
  std::shared_ptr<Tweener<float>> tween = TweenValue(1.0f, 1.0f);
  // The callback takes a plain pointer to its tween, since a shared one would make the tween own
  // itself. Its copy of holder becomes the only one after the reset below, so watch shows when the
  // callback is destroyed. Kill is called while this very callback runs, so its release has to
  // wait until it returns.
  tween->OnUpdate([t = tween.get(), holder] { t->Kill(); });
  holder.reset();
  Frame();
  EXPECT_FALSE(tween->IsActive());
  EXPECT_TRUE(watch.expired());  // the callbacks (and what they hold) were released
}

TEST_F(TweenerTest, AutoPlayAndDefaults) {
  // The defaults are set before the tween is made; with AutoPlay::None it waits for Play.
  Tweens::Defaults().autoPlay = AutoPlay::None;
  Tweens::Defaults().ease = Ease::InQuad;
  auto tween = TweenValue(1.0f, 1.0f);
  // TweenValue sets linear easing itself, so the default ease has to be applied again. InQuad at
  // half time gives 0.5 * 0.5 = 0.25.
  tween->SetEase(Tweens::Defaults().ease);
  Frame();
  RunFor(0.5);
  EXPECT_EQ(value, 0.0f);
  tween->Play();
  RunFor(0.5);
  EXPECT_NEAR(value, 0.25f, 1e-3);
}

TEST_F(TweenerTest, VectorsColoursAlphaAndAxisConstraints) {
  Frame();
  glm::vec3 v(1.0f, 2.0f, 3.0f);
  auto move =
      Tweens::To<glm::vec3>([&] { return v; }, [&](const glm::vec3& x) { v = x; }, glm::vec3(9.0f), 1.0f);
  // Only y takes part: halfway from 2 to 9 is 5.5, and x and z keep their values although the end
  // is 9 for all three.
  move->SetAxisConstraint(AxisConstraint::Y).SetEase(Ease::Linear);
  Engine::Color color{0, 0, 0, 1};
  // Changes the alpha channel alone, while the colour tween below moves all the channels at once,
  // alpha from 1 down to 0 included.
  auto fade = Tweens::ToAlpha([&] { return color; }, [&](const Engine::Color& c) { color = c; }, 0.0f, 1.0f);
  fade->SetEase(Ease::Linear);
  Engine::Color tinted{0, 0, 0, 1};
  auto tint = Tweens::To<Engine::Color>([&] { return tinted; }, [&](const Engine::Color& c) { tinted = c; },
                                        Engine::Color{1, 0.5f, 0, 0}, 1.0f);
  tint->SetEase(Ease::Linear);
  RunFor(0.5);
  EXPECT_NEAR(v.x, 1.0f, 1e-5);
  EXPECT_NEAR(v.y, 5.5f, 1e-4);
  EXPECT_NEAR(v.z, 3.0f, 1e-5);
  EXPECT_NEAR(color.a, 0.5f, 1e-4);
  EXPECT_EQ(color.r, 0.0f);
  EXPECT_NEAR(tinted.r, 0.5f, 1e-4);
  EXPECT_NEAR(tinted.g, 0.25f, 1e-4);
  EXPECT_NEAR(tinted.a, 0.5f, 1e-4);
}

}  // namespace
