// The timeline director on the frame clock: play, pause, stop, the end of the asset, the stopped event.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/media/PlayableDirector.h"
#include "support/EngineFixture.h"

namespace {

using Engine::PlayableDirector;
using Engine::PlayState;
using Engine::TimelineAsset;

// Gives each test a director without an asset, a listener that logs stops, and a clock that has
// already run its first frame.
class PlayableDirectorTest : public TestSupport::EngineTest {
 protected:
  PlayableDirectorTest() {
    director = Engine::GameObject::Create("Cutscene")->AddComponent<PlayableDirector>();
    // Stores the time as it is when the event is raised, which shows whether the director rewinds
    // before or after telling its listeners.
    director->stopped.AddListener(Engine::Event<PlayableDirector*>::Listener::Unique(
        [this](PlayableDirector* d) { stops.push_back(d->time()); }));
    Frame(0.25);  // the first frame: the clock starts
  }

  PlayableDirector* director = nullptr;
  std::vector<double> stops;  // the director's time as each stop was raised
};

TEST_F(PlayableDirectorTest, PlaysThroughTheAssetOnTheFrameClockAndStopsAtItsEnd) {
  director->SetPlayableAsset(TimelineAsset::Create("Intro", 1.0));
  director->Play();
  EXPECT_EQ(director->state(), PlayState::Playing);
  Frame(0.25);  // played between frames: the next one advances
  EXPECT_DOUBLE_EQ(director->time(), 0.25);
  Frame(0.25);
  Frame(0.25);
  EXPECT_DOUBLE_EQ(director->time(), 0.75);
  EXPECT_TRUE(stops.empty());
  // The fourth quarter second reaches the duration of 1.0. The director then stops and rewinds to
  // 0 instead of resting at the end.
  Frame(0.25);
  EXPECT_EQ(director->state(), PlayState::Stopped);
  EXPECT_DOUBLE_EQ(director->time(), 0.0);
  // The listener saw 0.0 and not 1.0, so the time is reset before the event is raised.
  EXPECT_EQ(stops, std::vector<double>{0.0});
  // A further frame on the stopped director must not raise the event again.
  Frame(0.25);
  EXPECT_EQ(stops.size(), 1u);
}

TEST_F(PlayableDirectorTest, ThePlayFrameDoesNotAdvance) {
  director->SetPlayableAsset(TimelineAsset::Create("Intro", 1.0));
  // Calls Play from inside a frame's update, unlike the other tests, which call it between frames.
  struct PlayInUpdate : Engine::Behaviour {
    PlayableDirector* target = nullptr;
    void OnUpdate() override {
      // exchange clears the target before the call, so Play runs once. Otherwise later updates
      // would call it again.
      if (target != nullptr) std::exchange(target, nullptr)->Play();
    }
  };
  // The target is set after AddComponent has returned, which is why OnUpdate allows for a null
  // one.
  Engine::GameObject::Create("Script")->AddComponent<PlayInUpdate>()->target = director;
  Frame(0.25);  // started, then played in its update
  EXPECT_EQ(director->state(), PlayState::Playing);
  // The 0.25 seconds of the frame in which Play was called are not counted; the next frame's are.
  EXPECT_DOUBLE_EQ(director->time(), 0.0);
  Frame(0.25);
  EXPECT_DOUBLE_EQ(director->time(), 0.25);
}

TEST_F(PlayableDirectorTest, PauseHoldsTheTimeAndPlayResumesFromIt) {
  director->SetPlayableAsset(TimelineAsset::Create("Intro", 2.0));
  director->Play();
  Frame(0.25);
  director->Pause();
  // Time passes for the clock but not for the paused director, so after resuming it reads 0.25 +
  // 0.25 = 0.5, not 0.75.
  Frame(0.25);
  EXPECT_EQ(director->state(), PlayState::Paused);
  EXPECT_DOUBLE_EQ(director->time(), 0.25);
  director->Play();
  Frame(0.25);
  EXPECT_DOUBLE_EQ(director->time(), 0.5);
  // Neither pausing nor resuming counts as a stop.
  EXPECT_TRUE(stops.empty());
}

TEST_F(PlayableDirectorTest, StopRaisesTheEventOnceFromPlayingOrPausedButNotWhenStopped) {
  director->SetPlayableAsset(TimelineAsset::Create("Intro", 2.0));
  // The director starts out stopped, so this changes nothing and raises nothing.
  director->Stop();
  EXPECT_TRUE(stops.empty());
  director->Play();
  Frame(0.25);
  director->Stop();
  EXPECT_EQ(stops.size(), 1u);
  EXPECT_DOUBLE_EQ(director->time(), 0.0);
  // No frame runs between these calls: a director paused before it ever advanced still raises the
  // event when stopped. The second Stop adds nothing, which leaves the count at 2.
  director->Play();
  director->Pause();
  director->Stop();
  director->Stop();
  EXPECT_EQ(stops.size(), 2u);
}

TEST_F(PlayableDirectorTest, ATimeSetToTheDurationWhilePlayingStopsInThatFrame) {
  director->SetPlayableAsset(TimelineAsset::Create("Intro", 10.0));
  director->Play();
  Frame(0.25);
  // Setting the time does not stop the director by itself. The end is noticed when the next frame
  // advances it.
  director->SetTime(director->duration());
  EXPECT_TRUE(stops.empty());
  Frame(0.25);
  EXPECT_EQ(stops.size(), 1u);
  EXPECT_EQ(director->state(), PlayState::Stopped);
}

TEST_F(PlayableDirectorTest, WithoutAnAssetNothingPlaysAndNothingStops) {
  // With no asset Play leaves the state at Stopped, so the frames that follow have nothing to end
  // and raise no event.
  director->Play();
  Frames(3);
  EXPECT_EQ(director->state(), PlayState::Stopped);
  EXPECT_DOUBLE_EQ(director->duration(), 0.0);
  EXPECT_TRUE(stops.empty());
}

TEST_F(PlayableDirectorTest, ADestroyedAssetStopsThePlayingDirector) {
  TimelineAsset* asset = TimelineAsset::Create("Intro", 10.0);
  director->SetPlayableAsset(asset);
  director->Play();
  // The director finds the asset gone in its next frame and stops as it would at the end, event
  // included.
  Engine::Object::DestroyImmediate(asset);
  Frame(0.25);
  EXPECT_EQ(director->state(), PlayState::Stopped);
  EXPECT_EQ(stops.size(), 1u);
}

TEST(TimelineAssetTest, TheJsonFormNamesWhatIsWrong) {
  // A JSON text and a piece of the error it must give.
  struct Case {
    const char* json;
    const char* error;  // empty: parses
  };
  // The first two cases parse: the name may be left out and a duration of 0 is allowed. The rest
  // break one thing at a time, such as a missing closing brace, another version, or a duration
  // that is negative or a string.
  for (const Case& c : {
           Case{R"({"format": "harl-timeline", "version": 1, "name": "Intro", "duration": 12.5})", ""},
           Case{R"({"format": "harl-timeline", "version": 1, "duration": 0})", ""},
           Case{R"([1])", "not a JSON object"},
           Case{R"({"format": "harl-timeline", "version": 1, "duration": 1)", "not a JSON object"},
           Case{R"({"format": "harl-clip", "version": 1, "duration": 1})", "'format'"},
           Case{R"({"format": "harl-timeline", "version": 2, "duration": 1})", "'version'"},
           Case{R"({"format": "harl-timeline", "version": 1})", "'duration'"},
           Case{R"({"format": "harl-timeline", "version": 1, "duration": -1})", "'duration'"},
           Case{R"({"format": "harl-timeline", "version": 1, "duration": "1"})", "'duration'"},
           Case{R"({"format": "harl-timeline", "version": 1, "duration": 1, "name": 3})", "'name'"},
       }) {
    const Engine::ParsedTimeline parsed = Engine::ParseTimelineAsset(c.json);
    if (*c.error == '\0') {
      // Ends the test on null, as the value is used right after.
      ASSERT_NE(parsed.value, nullptr) << c.json << ": " << parsed.error;
      // This is a plain TEST without the engine fixture, so it destroys the assets it parses
      // itself.
      Engine::Object::DestroyImmediate(parsed.value);
    } else {
      EXPECT_EQ(parsed.value, nullptr) << c.json;
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.json << ": " << parsed.error;
    }
  }
  const Engine::ParsedTimeline intro = Engine::ParseTimelineAsset(
      R"({"format": "harl-timeline", "version": 1, "name": "Intro", "duration": 12.5})");
  EXPECT_EQ(intro.value->GetName(), "Intro");
  EXPECT_DOUBLE_EQ(intro.value->duration(), 12.5);
  Engine::Object::DestroyImmediate(intro.value);
  // Create refuses a negative duration as the parser does, but throws instead of returning an
  // error text.
  EXPECT_THROW(TimelineAsset::Create("x", -0.5), Engine::ArgumentError);
}

}  // namespace
