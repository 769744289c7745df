// The video player on the frame clock with a headless renderer: preparation and its event, playing, pausing,
// the end of the clip, and the frames drawn into a real render texture.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/GraphicsDevice.h"
#include "support/EngineFixture.h"

namespace {

using Engine::Color32;
using Engine::RenderTexture;
using Engine::Texture2D;
using Engine::VideoClip;
using Engine::VideoPlayer;

// Frame i of the test clips is filled with this colour.
Color32 FrameColor(int index) {
  // Indices 0 to 3 give red 40, 80, 120, 160 and green 255, 225, 195, 165, so no two frames look
  // alike. From index 6 on red would no longer fit a byte: 40 * 7 = 280.
  return Color32{static_cast<std::uint8_t>(40 * (index + 1)), static_cast<std::uint8_t>(255 - 30 * index), 7,
                 255};
}

// Starts a headless device before creating the player, logs each completed preparation and runs
// the first frame. Tests begin with a player that has no clip.
class VideoPlayerTest : public TestSupport::EngineTest {
 protected:
  VideoPlayerTest() {
    Engine::GraphicsDevice::Start({Engine::RenderMode::Headless, 64, 48});
    player = Engine::GameObject::Create("Screen")->AddComponent<VideoPlayer>();
    player->prepareCompleted.AddListener(Engine::Event<VideoPlayer*>::Listener::Unique(
        [this](VideoPlayer* p) { prepared.push_back(p->isPrepared()); }));
    Frame(0.25);
  }
  // A derived destructor runs before its base, so the device is stopped before EngineTest tears
  // down.
  ~VideoPlayerTest() override { Engine::GraphicsDevice::Stop(); }

  // A 2 x 2 film strip of 4 x 2 pixel frames at 4 frames a second: one second long.
  static VideoClip* FourFrames() {
    auto* strip = Engine::Object::Create<Texture2D>("strip", 8, 4);
    for (int index = 0; index < 4; ++index) {
      // Texture rows count from the bottom while frames count from the top. Index 1 therefore
      // starts at (4, 2) and index 2 at (0, 0).
      const int left = (index % 2) * 4, bottom = index < 2 ? 2 : 0;  // the first row is the top one
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) strip->SetPixel(left + x, bottom + y, FrameColor(index));
      }
    }
    return VideoClip::FromFilmStrip(strip, 2, 2, 4, 4.0);
  }

  // The colour at (x, y) of what the player's texture shows.
  static Color32 Shown(VideoPlayer& player, int x = 1, int y = 1) {
    // ReadPixels reads from the active render texture, so the player's must be active until the
    // pixels are copied. Afterwards none is left active.
    RenderTexture::SetActive(player.texture());
    auto* pixels =
        Engine::Object::Create<Texture2D>("read", player.texture()->width(), player.texture()->height());
    pixels->ReadPixels({0, 0, pixels->width(), pixels->height()}, 0, 0);
    RenderTexture::SetActive(nullptr);
    // Taken by value before the temporary texture is destroyed.
    const Color32 color = pixels->GetPixel(x, y);
    Engine::Object::DestroyImmediate(pixels);
    return color;
  }

  VideoPlayer* player = nullptr;
  std::vector<bool> prepared;  // isPrepared as each prepareCompleted was raised
};

TEST_F(VideoPlayerTest, PreparationCompletesInALaterFrameAndDrawsTheFirstFrame) {
  player->SetClip(FourFrames());
  player->Prepare();
  // A second request while the first is still pending must not lead to a second event.
  player->Prepare();
  EXPECT_FALSE(player->isPrepared());
  EXPECT_EQ(player->texture(), nullptr);
  Frame(0.25);
  // One entry, and true: the player already counts as prepared when its listeners are called.
  ASSERT_EQ(prepared, std::vector<bool>{true});
  ASSERT_NE(player->texture(), nullptr);
  EXPECT_EQ(player->texture()->width(), 4);
  EXPECT_EQ(player->texture()->height(), 2);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(Shown(*player), FrameColor(0));
  Frame(0.25);
  // Preparing a prepared player raises nothing.
  player->Prepare();
  Frame(0.25);
  EXPECT_EQ(prepared.size(), 1u);
}

TEST_F(VideoPlayerTest, PlayingShowsEachFrameInTurnAndStopsOnTheLast) {
  player->SetClip(FourFrames());
  player->Play();  // prepares first
  // This frame completes the preparation and shows frame 0 without advancing the time, so the loop
  // below starts at index 1.
  Frame(0.25);
  EXPECT_EQ(prepared.size(), 1u);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(Shown(*player), FrameColor(0));
  for (int index = 1; index < 4; ++index) {
    // At 4 frames a second a step of 0.25 is exactly one video frame: index 2 is reached at 0.5
    // seconds.
    Frame(0.25);
    EXPECT_DOUBLE_EQ(player->time(), 0.25 * index);
    EXPECT_EQ(player->drawnFrame(), index);
    EXPECT_EQ(Shown(*player), FrameColor(index)) << index;
  }
  // The time reaches the length of 1.0. The player stops there without rewinding, and the last
  // frame stays visible.
  Frame(0.25);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->time(), 1.0);
  EXPECT_EQ(Shown(*player), FrameColor(3));
}

TEST_F(VideoPlayerTest, ALoopingClipStartsOverAndPauseHoldsTheFrame) {
  player->SetClip(FourFrames());
  player->isLooping = true;
  player->Play();
  Frames(1);
  for (int i = 0; i < 5; ++i) Frame(0.25);
  EXPECT_TRUE(player->isPlaying());
  // After the frame that prepares, five steps make 1.25 seconds, which wraps round the one-second
  // clip to 0.25, in frame 1.
  EXPECT_DOUBLE_EQ(player->time(), 0.25);
  EXPECT_EQ(Shown(*player), FrameColor(1));
  player->Pause();
  Frame(0.25);
  Frame(0.25);
  EXPECT_DOUBLE_EQ(player->time(), 0.25);
  EXPECT_EQ(Shown(*player), FrameColor(1));
}

TEST_F(VideoPlayerTest, FramesGoIntoTheTargetTextureScaledToItsSize) {
  // Four times the size of a clip frame in both directions.
  RenderTexture* target = RenderTexture::Create(16, 8, 0);
  player->SetTargetTexture(target);
  player->SetClip(FourFrames());
  player->Prepare();
  Frame(0.25);
  EXPECT_EQ(player->texture(), target);
  // 0.5 seconds at 4 frames a second is frame 2. The player is not playing, yet the next frame
  // draws the new position.
  player->SetTime(0.5);
  Frame(0.25);
  // (12, 6) lies outside an unscaled 4 x 2 frame, so the colour is there only if the picture was
  // stretched over the target.
  EXPECT_EQ(Shown(*player, 12, 6), FrameColor(2));
}

TEST_F(VideoPlayerTest, ANewClipUnpreparesThePlayer) {
  player->SetClip(FourFrames());
  player->Prepare();
  Frame(0.25);
  player->SetClip(FourFrames());
  // Setting a clip drops the prepared state at once, and the next frame does not prepare again by
  // itself. That takes another Prepare.
  EXPECT_FALSE(player->isPrepared());
  Frame(0.25);
  EXPECT_EQ(prepared.size(), 1u);
  player->Prepare();
  Frame(0.25);
  EXPECT_EQ(prepared.size(), 2u);
}

TEST_F(VideoPlayerTest, AClipDestroyedUnderThePlayerUnpreparesIt) {
  VideoClip* clip = FourFrames();
  player->SetClip(clip);
  player->Play();
  Frame(0.25);
  // The loss shows after the next frame: the player is no longer prepared or playing, and its
  // frame number is -1.
  Engine::Object::DestroyImmediate(clip);
  Frame(0.25);
  EXPECT_FALSE(player->isPrepared());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->frame(), -1);
}

TEST(VideoClipTest, AFilmStripIsCutLeftToRightFromTheTopAndChecked) {
  // Six by two pixels cut into 3 columns and 2 rows make frames of 2 x 1. The red value tells
  // where a pixel came from: x in the top row, 100 + x in the bottom one.
  auto* strip = Engine::Object::Create<Texture2D>("strip", 6, 2);
  for (int x = 0; x < 6; ++x) {
    strip->SetPixel(x, 1, Color32{static_cast<std::uint8_t>(x), 0, 0, 255});        // top row
    strip->SetPixel(x, 0, Color32{static_cast<std::uint8_t>(100 + x), 0, 0, 255});  // bottom row
  }
  // Takes five of the six cells. At 10 frames a second that lasts 0.5 seconds.
  VideoClip* clip = VideoClip::FromFilmStrip(strip, 3, 2, 5, 10.0);
  EXPECT_EQ(clip->frameCount(), 5);
  EXPECT_EQ(clip->width(), 2);
  EXPECT_EQ(clip->height(), 1);
  EXPECT_DOUBLE_EQ(clip->length(), 0.5);
  // The left pixel of each frame: x = 0, 2, 4 in the top row, then 0 and 2 in the bottom row.
  const std::vector<int> firstRed = {0, 2, 4, 100, 102};
  for (int index = 0; index < 5; ++index) EXPECT_EQ(clip->Frame(index)->GetPixel(0, 0).r, firstRed[index]);
  EXPECT_THROW(clip->Frame(5), Engine::OutOfRangeError);
  // Refused in turn: 4 columns do not divide a width of 6, 7 frames do not fit into 3 x 2 cells,
  // and a rate of 0 gives no length.
  EXPECT_THROW(VideoClip::FromFilmStrip(strip, 4, 2, 2, 10.0), Engine::ArgumentError);
  EXPECT_THROW(VideoClip::FromFilmStrip(strip, 3, 2, 7, 10.0), Engine::ArgumentError);
  EXPECT_THROW(VideoClip::FromFilmStrip(strip, 3, 2, 2, 0.0), Engine::ArgumentError);
  auto* other = Engine::Object::Create<Texture2D>("other", 3, 3);
  // Frames of one clip must share a size; these are 2 x 1 and 3 x 3.
  EXPECT_THROW(VideoClip::Create("mixed", {clip->Frame(0), other}, 10.0), Engine::ArgumentError);

  // A handle compares equal to null once its object is destroyed, which a raw pointer would not
  // do.
  Engine::Handle<Texture2D> cut = clip->Frame(0);
  Engine::Object::DestroyImmediate(clip);
  EXPECT_EQ(cut, nullptr);  // the cut frames go with their clip
}

}  // namespace
