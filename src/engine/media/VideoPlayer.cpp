/*
 * Plays a clip by copying its current image into a render texture, either a target set from
 * outside or one the player creates. Play on an unprepared player records the wish and starts
 * preparation, which a later update completes. From then on each update advances the time and
 * redraws when the frame index differs from the one last drawn.
 */
#include "engine/media/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"

namespace Engine {

void VideoPlayer::OnDestroy() {
  ReleaseOwnTexture();
}

void VideoPlayer::SetClip(VideoClip* clip) {
  if (clip == m_clip.Get()) return;
  m_clip = clip;
  m_preparing = m_prepared = m_playing = m_playWhenPrepared = false;
  m_time = 0.0;
  m_drawnFrame = -1;
}

void VideoPlayer::SetTargetTexture(RenderTexture* texture) {
  // No frame has index -1, so the next update of a prepared player draws into the new target even
  // while paused.
  m_target = texture;
  m_drawnFrame = -1;
}

RenderTexture* VideoPlayer::texture() const {
  if (RenderTexture* target = m_target.Get()) return target;
  return m_own.Get();
}

void VideoPlayer::SetTime(double seconds) {
  const VideoClip* clip = m_clip.Get();
  m_time = std::clamp(seconds, 0.0, clip != nullptr ? clip->length() : 0.0);
}

int VideoPlayer::frame() const {
  const VideoClip* clip = m_clip.Get();
  if (clip == nullptr) return -1;
  // A hair of tolerance, so that a time summed from frame steps lands on the frame it names.
  const auto index = static_cast<int>(std::floor(m_time * clip->frameRate() + 1e-6));
  // The end of the clip needs the clamp: 10 frames at 5 a second last 2 seconds, and time 2.0
  // gives index 10, which is held to 9.
  return std::clamp(index, 0, clip->frameCount() - 1);
}

void VideoPlayer::Prepare() {
  if (m_clip.Get() == nullptr || m_prepared || m_preparing) return;
  m_preparing = true;
  m_prepareFrame = Time::frameCount();
}

void VideoPlayer::Play() {
  if (m_prepared) {
    if (!m_playing) m_playFrame = Time::frameCount();
    m_playing = true;
    return;
  }
  if (m_clip.Get() == nullptr) return;
  m_playWhenPrepared = true;
  Prepare();
}

void VideoPlayer::Pause() {
  m_playing = false;
  // Withdraws a pending Play, but a preparation under way still completes.
  m_playWhenPrepared = false;
}

void VideoPlayer::OnUpdate() {
  if (m_clip.Get() == nullptr) {
    // The clip was destroyed under the player.
    m_preparing = m_prepared = m_playing = m_playWhenPrepared = false;
    return;
  }
  if (m_preparing && Time::frameCount() != m_prepareFrame) CompletePreparation();
  if (!m_prepared) return;
  // The frame in which playing began does not advance, so the starting image is not skipped.
  if (m_playing && Time::frameCount() != m_playFrame) Advance();
  if (frame() != m_drawnFrame) DrawCurrentFrame();
}

void VideoPlayer::CompletePreparation() {
  m_preparing = false;
  const VideoClip* clip = m_clip.Get();
  // An own texture of the right size is kept for the next clip; one is created just when no target
  // is set.
  if (m_target.Get() == nullptr &&
      (m_own.Get() == nullptr || m_own->width() != clip->width() || m_own->height() != clip->height())) {
    ReleaseOwnTexture();
    m_own = RenderTexture::Create(clip->width(), clip->height(), 0);
  }
  m_prepared = true;
  DrawCurrentFrame();
  if (m_playWhenPrepared) {
    m_playWhenPrepared = false;
    m_playing = true;
    m_playFrame = Time::frameCount();
  }
  // Comes last, so a handler finds the image drawn and the playing state settled, and can call
  // Pause.
  prepareCompleted.Invoke(this);
}

void VideoPlayer::Advance() {
  const double length = m_clip->length();
  m_time += Time::deltaTime();
  if (m_time < length) return;
  if (isLooping && length > 0.0) {
    // Keeps the overshoot: with a length of 2.0, time 2.3 becomes 0.3, and a step longer than the
    // clip wraps as well.
    m_time = std::fmod(m_time, length);
  } else {
    m_time = length;
    m_playing = false;
  }
}

void VideoPlayer::DrawCurrentFrame() {
  RenderTexture* target = texture();
  if (target == nullptr) return;
  const int index = frame();
  if (GraphicsDevice::IsRendering()) Graphics::Blit(m_clip->Frame(index), target);
  m_drawnFrame = index;
}

void VideoPlayer::ReleaseOwnTexture() {
  if (RenderTexture* own = m_own.Get()) {
    m_own = nullptr;
    Object::Destroy(own);
  }
}

}  // namespace Engine
