/*
 * Forwards playback commands to the director found on the same object and passes the director's
 * stopped event on to one stored callback. OnStart finds the director and subscribes, OnDestroy
 * unsubscribes, and the commands in between go through a handle that is checked on each use.
 */
#include "widgets/TimeLinePlayer.h"

#include "engine/Console.h"
#include "engine/GameObject.h"

namespace HarlGame {

void TimeLinePlayer::SetCallBack(std::function<void()> callBack) {
  m_callBack = std::move(callBack);
}

void TimeLinePlayer::Play() {
  if (auto* director = m_director.Get()) director->Play();
}

void TimeLinePlayer::Paused() {
  if (auto* director = m_director.Get()) director->Pause();
}

void TimeLinePlayer::Stop() {
  if (auto* director = m_director.Get()) director->Stop();
}

void TimeLinePlayer::SkipTimeLine() {
  if (auto* director = m_director.Get()) director->SetTime(director->duration());
}

void TimeLinePlayer::OnStart() {
  auto* director = GetGameObject()->GetComponent<Engine::PlayableDirector>();
  // Stored before the asset check, so the commands still reach a director that has no timeline,
  // although no stop will be reported.
  m_director = director;
  if (director == nullptr || director->playableAsset() == nullptr) {
    Engine::Console::Error("timeline资源出问题，请检查");
    return;
  }
  director->stopped.AddListener(Listener());
  m_subscribed = true;
}

void TimeLinePlayer::OnDestroy() {
  // The director may be gone already, or may never have been subscribed to.
  if (auto* director = m_director.Get(); director != nullptr && m_subscribed) {
    director->stopped.RemoveListener(Listener());
  }
}

void TimeLinePlayer::OnDirectorStopped(Engine::PlayableDirector* /*director*/) {
  if (!m_callBack) return;
  const std::function<void()> callBack = m_callBack;  // the callback may replace itself while it runs
  callBack();
}

// Adding and removing each build a new listener, so removal relies on two bindings of the same
// object and method being equal.
Engine::Event<Engine::PlayableDirector*>::Listener TimeLinePlayer::Listener() {
  return Engine::Event<Engine::PlayableDirector*>::Listener::Bind(this, &TimeLinePlayer::OnDirectorStopped);
}

}  // namespace HarlGame
