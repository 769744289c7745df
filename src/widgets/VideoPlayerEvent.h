#pragma once
// Tells one script callback that the video player of its object has finished preparing.
//
// On its first frame it takes the VideoPlayer of its object and listens to its prepareCompleted. Each
// completion calls the stored callback with the stored context object and the player; a completion while
// no callback is stored is dropped. Main thread only.
#include <functional>

#include "engine/Component.h"
#include "engine/media/VideoPlayer.h"
#include "lua/ScriptValues.h"

namespace HarlGame {

class VideoPlayerEvent final : public Engine::Behaviour {
 public:
  // (the context object given with the callback, the player that finished preparing)
  using PreComAction = std::function<void(const ScriptValue& cd, Engine::VideoPlayer* source)>;

  const char* TypeName() const override { return "VideoPlayerEvent"; }

  Engine::VideoPlayer* videoPlayer() const { return m_videoPlayer.Get(); }

  // Replaces the previous callback and context object.
  void AddPreComListener(PreComAction call, ScriptValue cd);

  void OnStart() override;
  void OnDestroy() override;

 private:
  friend class Engine::Object;
  VideoPlayerEvent() = default;

  void OnPrepareCompleted(Engine::VideoPlayer* source);
  Engine::Event<Engine::VideoPlayer*>::Listener Listener();

  Engine::Handle<Engine::VideoPlayer> m_videoPlayer;
  PreComAction m_preComAction;
  ScriptValue m_cdTarget;
};

}  // namespace HarlGame
