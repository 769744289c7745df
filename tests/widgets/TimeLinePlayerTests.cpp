// The cut-scene hook on a real director, driven frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "support/EngineFixture.h"
#include "widgets/TimeLinePlayer.h"

namespace {

using Engine::PlayableDirector;
using Engine::PlayState;
using HarlGame::TimeLinePlayer;

// Compared as a whole string with the logged error, so any change to the hook's message has to be
// made here too.
constexpr const char* kBrokenTimeline = "timeline资源出问题，请检查";

class TimeLinePlayerTest : public TestSupport::EngineTest {
 protected:
  // A director with a timeline of `duration` seconds (none for a negative one) and the hook beside it.
  TimeLinePlayer* Make(double duration, bool withDirector = true) {
    auto* object = Engine::GameObject::Create("Cutscene");
    if (withDirector) {
      auto* director = object->AddComponent<PlayableDirector>();
      // A negative duration leaves the director without an asset, which is how the tests get the
      // broken set-up.
      if (duration >= 0.0) director->SetPlayableAsset(Engine::TimelineAsset::Create("Intro", duration));
    }
    return object->AddComponent<TimeLinePlayer>();
  }
  std::vector<std::string> calls;
};

// SetCallBack holds one callback, so the second call replaces the first instead of adding to it.
TEST_F(TimeLinePlayerTest, OnlyTheSecondCallbackIsCalledWhenTheDirectorStops) {
  TimeLinePlayer* hook = Make(10.0);
  hook->SetCallBack([this] { calls.push_back("first"); });
  hook->SetCallBack([this] { calls.push_back("second"); });
  // The hook takes up its director in its first frame; a Play before that would be ignored.
  Frame(0.25);
  hook->Play();
  Frame(0.25);
  EXPECT_EQ(hook->director()->state(), PlayState::Playing);
  hook->Stop();
  // No frame runs after Stop, so the callback must have been called inside it.
  EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(TimeLinePlayerTest, PlayPauseAndSkipDriveTheDirectorAndTheSkipCallsBackInThatFrame) {
  TimeLinePlayer* hook = Make(10.0);
  hook->SetCallBack([this] { calls.push_back("stopped"); });
  Frame(0.25);
  hook->Play();
  Frame(0.25);
  hook->Paused();
  EXPECT_EQ(hook->director()->state(), PlayState::Paused);
  hook->Play();
  hook->SkipTimeLine();
  // Skipping only moves the time to the end, here 10.0. The director is not stopped yet, so the
  // callback waits until the next frame advances it.
  EXPECT_DOUBLE_EQ(hook->director()->time(), 10.0);
  EXPECT_TRUE(calls.empty());
  Frame(0.25);
  EXPECT_EQ(calls, std::vector<std::string>{"stopped"});
  EXPECT_EQ(hook->director()->state(), PlayState::Stopped);
}

TEST_F(TimeLinePlayerTest, CallsBeforeTheFirstFrameDoNothing) {
  TimeLinePlayer* hook = Make(10.0);
  hook->Play();
  Frame(0.25);
  // The early Play is dropped, not kept for later: the director is still stopped after the frame
  // in which the hook becomes ready.
  EXPECT_EQ(hook->GetGameObject()->GetComponent<PlayableDirector>()->state(), PlayState::Stopped);
}

TEST_F(TimeLinePlayerTest, ADirectorWithoutATimelineOrNoDirectorLogsOnceAndNeverCallsBack) {
  for (const bool withDirector : {true, false}) {
    console.Clear();
    TimeLinePlayer* hook = Make(-1.0, withDirector);
    hook->SetCallBack([this] { calls.push_back("stopped"); });
    Frames(3);
    // Three frames but exactly one entry: the check happens once, not on every update.
    EXPECT_EQ(console.Texts(Engine::LogType::Error), std::vector<std::string>{kBrokenTimeline})
        << withDirector;
    if (withDirector) {
      // A timeline given later plays, but the hook never subscribed.
      hook->director()->SetPlayableAsset(Engine::TimelineAsset::Create("Late", 1.0));
      // The hook still passes calls on to its director, yet this Stop must leave the list of calls
      // empty.
      hook->Play();
      hook->Stop();
      EXPECT_EQ(hook->director()->state(), PlayState::Stopped);
    } else {
      // With no director at all, each of these calls must return without touching a null pointer.
      hook->Play();
      hook->SkipTimeLine();
      hook->Stop();
    }
    EXPECT_TRUE(calls.empty());
  }
}

TEST_F(TimeLinePlayerTest, ADestroyedHookIsNoLongerCalled) {
  TimeLinePlayer* hook = Make(10.0);
  hook->SetCallBack([this] { calls.push_back("stopped"); });
  Frame(0.25);
  // Fetched while the hook is alive, because the test has to drive the director after the hook is
  // gone.
  PlayableDirector* director = hook->director();
  director->Play();
  // Destroying the hook must end its subscription; otherwise the Stop below would call into a
  // deleted object.
  Engine::Object::DestroyImmediate(hook);
  director->Stop();
  EXPECT_TRUE(calls.empty());
}

TEST_F(TimeLinePlayerTest, ACallbackMayReplaceItselfWhileItRuns) {
  TimeLinePlayer* hook = Make(10.0);
  // The new callback is set while the old one is still running, so the hook must not destroy the
  // running function's captures under it. The replacement takes effect from the next stop: the
  // first round records "first", the second "second".
  hook->SetCallBack([this, hook] {
    calls.push_back("first");
    hook->SetCallBack([this] { calls.push_back("second"); });
  });
  Frame(0.25);
  for (int i = 0; i < 2; ++i) {
    hook->Play();
    hook->Stop();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
