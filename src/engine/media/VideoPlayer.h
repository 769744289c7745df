#pragma once
// The video player: shows a VideoClip, frame by frame on the engine's frame clock, in a render texture.
//
// Prepare() starts preparation; it completes in the player's update of a later frame, which makes the
// render texture (the targetTexture when one is set, else one of the clip's size that the player owns),
// draws the frame at `time` into it and raises `prepareCompleted`. Play() plays a prepared clip, or prepares
// it and plays once prepared; Pause() holds the current frame. While playing, each update advances `time` by
// the frame's scaled delta time (not in the frame in which playing began, so the first frame is shown for a
// whole frame) and draws the frame that time falls in when it changed. At the end of the clip the player
// starts over when isLooping, else it stops on the last frame. Changing the clip unprepares the player. With
// rendering off, time and frames advance and nothing is drawn. Main thread only.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/assets/Asset.h"
#include "engine/media/VideoClip.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

class VideoPlayer final : public Behaviour {
 public:
  const char* TypeName() const override { return "VideoPlayer"; }

  VideoClip* clip() const { return m_clip.Get(); }
  void SetClip(VideoClip* clip);
  // Where frames are drawn; null lets the player make its own at preparation.
  RenderTexture* targetTexture() const { return m_target.Get(); }
  void SetTargetTexture(RenderTexture* texture);
  // The render texture frames are drawn into: the target texture, or the player's own (null before that).
  RenderTexture* texture() const;

  bool isLooping = false;

  bool isPrepared() const { return m_prepared; }
  bool isPlaying() const { return m_playing; }
  // Seconds into the clip. Setting it clamps to the clip's length; the frame is drawn in the next update.
  double time() const { return m_time; }
  void SetTime(double seconds);
  // The frame `time` falls in; -1 without a clip.
  int frame() const;
  // The frame the texture shows (drawn there when rendering is on); -1 before the first.
  int drawnFrame() const { return m_drawnFrame; }

  void Prepare();
  void Play();
  void Pause();

  Event<VideoPlayer*> prepareCompleted;

  void OnUpdate() override;
  void OnDestroy() override;

 private:
  friend class Object;
  VideoPlayer() = default;

  void CompletePreparation();
  void Advance();
  void DrawCurrentFrame();
  void ReleaseOwnTexture();

  AssetPtr<VideoClip> m_clip;
  AssetPtr<RenderTexture> m_target;
  AssetPtr<RenderTexture> m_own;
  bool m_preparing = false;
  int m_prepareFrame = -1;
  bool m_prepared = false;
  bool m_playing = false;
  bool m_playWhenPrepared = false;
  int m_playFrame = -1;
  double m_time = 0.0;
  int m_drawnFrame = -1;
};

}  // namespace Engine
