#pragma once
// The scripts' handle on a cut-scene: sits on an object with a PlayableDirector, plays, pauses, stops or
// skips it, and calls one callback when the director stops.
//
// On its first frame it takes the director of its object; when there is none, or the director has no
// timeline, it writes "timeline资源出问题，请检查" to the error channel and never hears of a stop. Calls
// before that frame, or without a director, do nothing. Main thread only.
#include <functional>

#include "engine/Component.h"
#include "engine/media/PlayableDirector.h"

namespace HarlGame {

class TimeLinePlayer final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "TimeLinePlayer"; }

  Engine::PlayableDirector* director() const { return m_director.Get(); }

  // Replaces the previous callback; an empty one clears it.
  void SetCallBack(std::function<void()> callBack);
  void Play();
  void Paused();
  void Stop();
  // Jumps to the end: the director stops (and calls back) when it next advances.
  void SkipTimeLine();

  void OnStart() override;
  void OnDestroy() override;

 private:
  friend class Engine::Object;
  TimeLinePlayer() = default;

  void OnDirectorStopped(Engine::PlayableDirector* director);
  Engine::Event<Engine::PlayableDirector*>::Listener Listener();

  Engine::Handle<Engine::PlayableDirector> m_director;
  bool m_subscribed = false;
  std::function<void()> m_callBack;
};

}  // namespace HarlGame
