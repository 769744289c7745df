/*
 * Builds sequences of linear tweens over plain floats, steps simulated frames and compares the
 * floats and the recorded callback names with a timeline worked out by hand. Most tests run one
 * frame first, so that the runner has started and the sequence's time matches the seconds passed
 * to RunFor. Sampling falls inside a tween or clearly past its end, which keeps rounding of frame
 * times from deciding a result. The tests also cover who controls a nested tween and when a
 * sequence stops taking additions.
 */
#include <gtest/gtest.h>

#include "engine/tween/TweenFixture.h"

namespace {

using namespace Engine::Tweening;
using TweenTesting::TweenTest;

class SequenceTest : public TweenTest {
 protected:
  // The getter and setter keep a reference to target, so it has to stay alive as long as the tween
  // runs. Linear easing makes each expected value a simple proportion of the elapsed time.
  std::shared_ptr<Tweener<float>> Linear(float& target, float end, float duration) {
    auto tween =
        Tweens::To<float>([&target] { return target; }, [&target](float v) { target = v; }, end, duration);
    tween->SetEase(Ease::Linear);
    return tween;
  }
  float a = 0, b = 0, c = 0, d = 0;
};

TEST_F(SequenceTest, AppendJoinInsertIntervalsAndCallbacksKeepTheirTimes) {
  Frame();
  auto sequence = Tweens::NewSequence();
  // The timeline in seconds: a runs 0 to 1, the interval 1 to 1.5, b and c together 1.5 to 2.5,
  // and d 0.25 to 0.75. Join shares the start of the tween appended before it, while Insert takes
  // an absolute time and doesn't move the end.
  sequence->Append(Linear(a, 10, 1))
      .AppendInterval(0.5f)
      .Append(Linear(b, 10, 1))
      .Join(Linear(c, 10, 1))
      .Insert(0.25f, Linear(d, 10, 0.5f))
      .InsertCallback(1.0f, Note("at 1"))
      .AppendCallback(Note("end"));
  sequence->OnStart(Note("start")).OnComplete(Note("complete"));
  EXPECT_FLOAT_EQ(sequence->Duration(), 2.5f);
  EXPECT_EQ(Tweens::TotalActiveTweens(), 1);  // the nested tweens belong to the sequence

  RunFor(0.5);
  EXPECT_NEAR(a, 5.0f, 1e-3);
  EXPECT_NEAR(d, 5.0f, 1e-3);
  EXPECT_EQ(b, 0.0f);
  // The time is now 1.2: past the callback at 1, but before b starts at 1.5.
  RunFor(0.7);
  EXPECT_EQ(a, 10.0f);
  EXPECT_EQ(b, 0.0f);  // in the interval
  EXPECT_EQ(events, (std::vector<std::string>{"start", "at 1"}));
  RunFor(0.8);
  EXPECT_NEAR(b, 5.0f, 1e-3);
  EXPECT_NEAR(c, 5.0f, 1e-3);
  // At 2.6 the sequence is past its end. The appended callback comes before the sequence's own
  // completion callback, and auto-kill then makes it inactive.
  RunFor(0.6);
  EXPECT_EQ(b, 10.0f);
  EXPECT_EQ(c, 10.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"start", "at 1", "end", "complete"}));
  EXPECT_FALSE(sequence->IsActive());
}

TEST_F(SequenceTest, PrependMovesEverythingLaterAndDelaysBecomePlaces) {
  Frame();
  auto sequence = Tweens::NewSequence();
  auto late = Linear(b, 10, 1);
  late->SetDelay(0.5f);
  // Each prepend pushes back what is already there, so the last one comes first. The interval ends
  // at 0.5, the delay at 1, b at 2 and a at 3, which puts 1.5 halfway through b and 2.5 halfway
  // through a.
  sequence->Append(Linear(a, 10, 1)).Prepend(late).PrependInterval(0.5f);
  EXPECT_FLOAT_EQ(sequence->Duration(), 3.0f);  // 0.5 interval, 0.5 delay, b, a
  RunFor(1.5);
  EXPECT_NEAR(b, 5.0f, 1e-3);
  EXPECT_EQ(a, 0.0f);
  RunFor(1.0);
  EXPECT_NEAR(a, 5.0f, 1e-3);
}

// Two tweens of one value: the later one starts where the earlier ended, and a yoyo loop walks back
// through both in reverse.
TEST_F(SequenceTest, TweensOfOneValueChainAndYoyoBackThroughThem) {
  Frame();
  auto sequence = Tweens::NewSequence();
  // One loop takes 2 seconds. At 2.5 the second loop, running backwards, stands at position 1.5,
  // so a is 15 again; at 3.5 it stands at 0.5 and a is 5. The even loop count ends at the start
  // value.
  sequence->Append(Linear(a, 10, 1)).Append(Linear(a, 20, 1)).SetLoops(2, LoopType::Yoyo);
  sequence->OnStepComplete(Note("step"));
  RunFor(1.5);
  EXPECT_NEAR(a, 15.0f, 1e-3);
  RunFor(1.0);
  EXPECT_NEAR(a, 15.0f, 1e-3);  // half a second back from 20
  RunFor(1.0);
  EXPECT_NEAR(a, 5.0f, 1e-3);
  RunFor(0.6);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"step", "step"}));
}

TEST_F(SequenceTest, RestartLoopsPutEveryTweenBackAndFireStartCallbacksEachLoop) {
  Frame();
  auto sequence = Tweens::NewSequence();
  // The callback is prepended after both tweens were added and takes no time, so it sits at 0 and
  // fires once as each 2-second loop begins.
  sequence->Append(Linear(a, 10, 1)).Append(Linear(b, 10, 1)).PrependCallback(Note("begin"));
  sequence->SetLoops(3);
  RunFor(2.5);
  EXPECT_NEAR(a, 5.0f, 1e-3);
  EXPECT_EQ(b, 0.0f);  // back at its start for the second loop
  // At 6.5 seconds all three loops are over, and the last one leaves both values at their ends.
  RunFor(4.0);
  EXPECT_EQ(a, 10.0f);
  EXPECT_EQ(b, 10.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "begin", "begin"}));
}

TEST_F(SequenceTest, NestedSequencesControlAndKill) {
  Frame();
  auto inner = Tweens::NewSequence();
  inner->Append(Linear(b, 10, 1)).OnComplete(Note("inner complete"));
  auto outer = Tweens::NewSequence();
  // Auto-kill is off so that the outer sequence can still be moved and completed, and ends only
  // when killed below.
  outer->Append(Linear(a, 10, 1)).Append(inner).SetAutoKill(false);
  outer->OnKill(Note("outer kill"));
  inner->Kill();  // nested tweens are driven by their sequence only
  inner->Pause();
  RunFor(1.5);
  EXPECT_EQ(a, 10.0f);
  EXPECT_NEAR(b, 5.0f, 1e-3);
  // Going from 1.5 back to 0.5 crosses the start of the inner sequence, so b has to return to its
  // start value as well.
  outer->Goto(0.5f);
  EXPECT_NEAR(a, 5.0f, 1e-3);
  EXPECT_EQ(b, 0.0f);
  outer->Complete();
  EXPECT_EQ(b, 10.0f);
  EXPECT_EQ(events, (std::vector<std::string>{"inner complete"}));
  // The inner sequence ignored its own Kill, and ends here together with its owner.
  outer->Kill();
  EXPECT_FALSE(inner->IsActive());
  EXPECT_EQ(events, (std::vector<std::string>{"inner complete", "outer kill"}));
}

TEST_F(SequenceTest, AdditionsAfterTheStartAreIgnored) {
  Frame();
  auto sequence = Tweens::NewSequence();
  sequence->Append(Linear(a, 10, 1));
  // This frame starts the sequence, which fixes its contents. The tween refused afterwards stays
  // independent and plays by itself.
  Frame();
  auto late = Linear(b, 10, 1);
  sequence->Append(late);
  EXPECT_FLOAT_EQ(sequence->Duration(), 1.0f);
  EXPECT_FALSE(late->IsNested());
  EXPECT_TRUE(late->IsPlaying());
}

TEST_F(SequenceTest, DelayedCall) {
  Frame();
  Tweens::DelayedCall(0.5f, Note("called"));
  // Checks both sides of the 0.5-second mark: nothing at 0.4, one call by 0.6.
  RunFor(0.4);
  EXPECT_TRUE(events.empty());
  RunFor(0.2);
  EXPECT_EQ(events, std::vector<std::string>{"called"});
}

}  // namespace
