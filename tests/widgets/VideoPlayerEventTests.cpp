// The video hook on a real player: preparation completions reach the one stored callback.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameObject.h"
#include "support/EngineFixture.h"
#include "widgets/VideoPlayerEvent.h"

namespace {

using Engine::VideoPlayer;
using HarlGame::VideoPlayerEvent;

class VideoPlayerEventTest : public TestSupport::EngineTest {
 protected:
  VideoPlayerEventTest() {
    auto* object = Engine::GameObject::Create("Screen");
    player = object->AddComponent<VideoPlayer>();
    player->SetClip(Clip());
    hook = object->AddComponent<VideoPlayerEvent>();
    // The first frame lets the hook find its player and subscribe, so each test starts with a
    // connected hook.
    Frame(0.25);
  }

  static Engine::VideoClip* Clip() {
    auto* frame = Engine::Object::Create<Engine::Texture2D>("frame", 2, 2);
    return Engine::VideoClip::Create("clip", {frame}, 10.0);
  }
  // Prepares the player's clip again and lets the preparation complete.
  void Prepare() {
    // A new clip gives the player something to prepare each time. Completion arrives in a frame,
    // not inside Prepare(), hence the Frame() call.
    player->SetClip(Clip());
    player->Prepare();
    Frame(0.25);
  }

  VideoPlayer* player = nullptr;
  VideoPlayerEvent* hook = nullptr;
  std::vector<int> calls;  // which callback, for each call
};

TEST_F(VideoPlayerEventTest, ACompletionBeforeAListenerIsDroppedAndLaterOnesReachTheLatestListener) {
  Prepare();
  // Shows that the preparation did complete, so the empty list means a dropped notification and
  // not a missing one.
  EXPECT_TRUE(player->isPrepared());
  EXPECT_TRUE(calls.empty());
  hook->AddPreComListener([this](const HarlGame::ScriptValue&, VideoPlayer*) { calls.push_back(1); }, {});
  // Replaces the listener added just above before any completion arrives, so no 1 is ever
  // recorded.
  hook->AddPreComListener(
      [this](const HarlGame::ScriptValue&, VideoPlayer* source) {
        EXPECT_EQ(source, player);
        EXPECT_TRUE(source->isPrepared());
        calls.push_back(2);
      },
      {});
  Prepare();
  Prepare();
  // Two preparations give two calls: the listener stays in place after its first call, and the
  // completion from before it was added is not delivered late.
  EXPECT_EQ(calls, (std::vector<int>{2, 2}));
}

TEST_F(VideoPlayerEventTest, WithoutAPlayerOrOnceDestroyedNothingIsCalled) {
  // This object has no VideoPlayer beside the hook, so its first frame must cope with finding
  // none.
  auto* lone = Engine::GameObject::Create("Lone")->AddComponent<VideoPlayerEvent>();
  lone->AddPreComListener([this](const HarlGame::ScriptValue&, VideoPlayer*) { calls.push_back(1); }, {});
  Frame(0.25);
  EXPECT_EQ(lone->videoPlayer(), nullptr);

  hook->AddPreComListener([this](const HarlGame::ScriptValue&, VideoPlayer*) { calls.push_back(2); }, {});
  Engine::Object::DestroyImmediate(hook);
  // The player outlives the hook and still completes a preparation, which must no longer reach the
  // stored callback.
  Prepare();
  EXPECT_TRUE(calls.empty());
}

}  // namespace
