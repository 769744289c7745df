/*
 * Moves a playback clock through three states, with Stop as the one place that rewinds and
 * announces the end.
 */
#include "engine/media/PlayableDirector.h"

#include "engine/Time.h"

namespace Engine {

void PlayableDirector::SetPlayableAsset(TimelineAsset* asset) {
  if (asset == m_asset.Get()) return;
  Stop();
  m_asset = asset;
}

double PlayableDirector::duration() const {
  const TimelineAsset* asset = m_asset.Get();
  return asset != nullptr ? asset->duration() : 0.0;
}

void PlayableDirector::Play() {
  if (m_asset.Get() == nullptr || m_state == PlayState::Playing) return;
  m_state = PlayState::Playing;
  m_playFrame = Time::frameCount();
}

void PlayableDirector::Pause() {
  if (m_state == PlayState::Playing) m_state = PlayState::Paused;
}

void PlayableDirector::Stop() {
  if (m_state == PlayState::Stopped) return;
  m_state = PlayState::Stopped;
  m_time = 0.0;
  // Raised last, so a handler sees the director stopped at time 0 and may call Play again.
  stopped.Invoke(this);
}

void PlayableDirector::OnLateUpdate() {
  if (m_state != PlayState::Playing) return;
  if (m_asset.Get() == nullptr) {
    Stop();
    return;
  }
  if (Time::frameCount() != m_playFrame) m_time += Time::deltaTime();
  // Checked in the starting frame too, so a timeline of zero length stops in that frame.
  if (m_time >= duration()) Stop();
}

}  // namespace Engine
