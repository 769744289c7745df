/*
 * Passes the video player's prepareCompleted event on to a stored callback and its context.
 * OnStart subscribes and OnDestroy unsubscribes; the callback may be set before or after either.
 */
#include "widgets/VideoPlayerEvent.h"

#include "engine/GameObject.h"

namespace HarlGame {

void VideoPlayerEvent::AddPreComListener(PreComAction call, ScriptValue cd) {
  m_preComAction = std::move(call);
  m_cdTarget = std::move(cd);
}

void VideoPlayerEvent::OnStart() {
  auto* player = GetGameObject()->GetComponent<Engine::VideoPlayer>();
  m_videoPlayer = player;
  if (player != nullptr) player->prepareCompleted.AddListener(Listener());
}

void VideoPlayerEvent::OnDestroy() {
  // The player may have been destroyed first, which leaves the handle empty.
  if (auto* player = m_videoPlayer.Get()) player->prepareCompleted.RemoveListener(Listener());
}

void VideoPlayerEvent::OnPrepareCompleted(Engine::VideoPlayer* source) {
  if (!m_preComAction) return;
  // Copies: the callback may replace itself while it runs.
  const PreComAction call = m_preComAction;
  // The context is copied along with the callback, so both belong to the same registration.
  const ScriptValue cd = m_cdTarget;
  call(cd, source);
}

Engine::Event<Engine::VideoPlayer*>::Listener VideoPlayerEvent::Listener() {
  return Engine::Event<Engine::VideoPlayer*>::Listener::Bind(this, &VideoPlayerEvent::OnPrepareCompleted);
}

}  // namespace HarlGame
