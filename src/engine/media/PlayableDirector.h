#pragma once
// The timeline director: plays a TimelineAsset on the engine's frame clock.
//
// States: Stopped (time 0) -> Play() -> Playing -> Pause() -> Paused -> Play() -> Playing (from where it
// paused). Stop() from Playing or Paused goes back to Stopped at time 0 and raises `stopped`; so does
// reaching the end of the asset while playing. The director advances in its late update, after every
// script's update, by the frame's scaled delta time, so a time set during an update (a skip to the end)
// takes effect in the same frame; the frame in which Play() was called does not advance, so the first
// frame shows time 0. Without an asset Play() does nothing. Main thread only.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/assets/Asset.h"
#include "engine/media/TimelineAsset.h"

namespace Engine {

enum class PlayState { Stopped, Paused, Playing };

class PlayableDirector final : public Behaviour {
 public:
  const char* TypeName() const override { return "PlayableDirector"; }

  TimelineAsset* playableAsset() const { return m_asset.Get(); }
  // Stops first when an asset was playing (raising `stopped`).
  void SetPlayableAsset(TimelineAsset* asset);

  PlayState state() const { return m_state; }
  // Seconds into the asset; 0 without one.
  double time() const { return m_time; }
  void SetTime(double seconds) { m_time = seconds; }
  double duration() const;

  void Play();
  void Pause();
  void Stop();

  Event<PlayableDirector*> stopped;

  void OnLateUpdate() override;

 private:
  friend class Object;
  PlayableDirector() = default;

  AssetPtr<TimelineAsset> m_asset;
  PlayState m_state = PlayState::Stopped;
  double m_time = 0.0;
  int m_playFrame = -1;  // the frame in which Play() started the timeline
};

}  // namespace Engine
