/*
 * Moves the top-level tweens once per update pass and drops the killed and nested ones. Add
 * appends to one list and makes the runner component that drives the passes. Update walks the list
 * by index and only flags that something must leave; Compact erases once the outermost pass ends.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Console.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/Tweens.h"

namespace Engine::Tweening {

namespace {
Handle<TweenRunner>& Runner() {
  static Handle<TweenRunner> runner;
  return runner;
}
}  // namespace

TweenManager& TweenManager::Instance() {
  static TweenManager manager;
  return manager;
}

// Checked on every Add, so the first tween makes the holder, and a later one makes it again if the
// handle has come to test empty.
void TweenManager::EnsureRunner() {
  if (Runner()) return;
  GameObject* holder = GameObject::Create("[Tweens]");
  SceneManager::DontDestroyOnLoad(holder);
  Runner() = holder->AddComponent<TweenRunner>();
}

void TweenManager::Add(const TweenPtr& tween) {
  EnsureRunner();
  m_tweens.push_back(tween);
}

void TweenManager::Update(UpdateType type, float deltaTime, float unscaledDeltaTime) {
  ++m_updating;
  const float globalScale = Tweens::timeScale;
  // Callbacks may add tweens (they wait for the next update); the list's tweens stay alive meanwhile, as
  // nothing leaves it before Compact.
  const std::size_t count = m_tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    Tween* tween = m_tweens[i].get();
    if (tween->m_killed || tween->m_nested) {
      m_leaving = true;
      continue;
    }
    if (!tween->m_playing || tween->m_updateType != type) continue;
    if (tween->m_hasTarget && Object::Resolve(tween->m_target) == nullptr) {
      tween->KillQuietly();  // its object is gone: no callback, and a line only when asked for
      if (Tweens::logBehaviour == LogBehaviour::Verbose)
        Console::Log("A tween was killed: its target was destroyed");
      m_leaving = true;
      continue;
    }
    // The tween's own scale and the global scale apply even when the engine's time scale is
    // ignored: an unscaled 0.02 s at tween scale 2 and global scale 0.5 moves it by 0.02 s.
    const float delta =
        (tween->m_ignoreTimeScale ? unscaledDeltaTime : deltaTime) * tween->m_timeScale * globalScale;
    try {
      tween->Advance(delta);
    } catch (const std::exception& e) {
      Console::Error(std::string("Tween update failed, the tween is killed: ") + e.what());
      tween->KillQuietly();
    }
    m_leaving = m_leaving || tween->m_killed;
  }
  // A callback may call ManualUpdate and enter this method again; only the outermost pass
  // compacts, or the indexes of the outer loop would shift.
  if (--m_updating == 0 && m_leaving) Compact();
}

void TweenManager::Compact() {
  m_leaving = false;
  std::erase_if(m_tweens, [](const TweenPtr& tween) { return tween->m_killed || tween->m_nested; });
}

std::vector<TweenPtr> TweenManager::Active() const {
  std::vector<TweenPtr> active;
  active.reserve(m_tweens.size());
  for (const TweenPtr& tween : m_tweens) {
    if (!tween->m_killed && !tween->m_nested) active.push_back(tween);
  }
  return active;
}

void TweenManager::KillAllQuietly() {
  std::vector<TweenPtr> tweens;
  tweens.swap(m_tweens);
  for (const TweenPtr& tween : tweens) tween->KillQuietly();
  fixedAccumulator = fixedUnscaledAccumulator = 0.0f;
}

}  // namespace Engine::Tweening
