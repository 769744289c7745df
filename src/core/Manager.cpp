/*
 * Looks up the registry, its scene object and the resource manager on demand and caches what it
 * finds.
 */
#include "core/Manager.h"

namespace HarlGame {

Manager& Manager::Instance() {
  static Manager* instance = new Manager();  // kept until the process ends
  return *instance;
}

Engine::GameObject* Manager::GameManagerObject() {
  // A failed search leaves the handle empty, so the next call searches again.
  if (!m_Manager) m_Manager = Engine::GameObject::Find("GameManager");
  return m_Manager.Get();
}

Manager& BaseBehaviour::GameMgr() {
  if (m_GameMgr == nullptr) m_GameMgr = &Manager::Instance();
  return *m_GameMgr;
}

Engine::Component* BaseBehaviour::ResManager() {
  // Asking for the base type means the cast cannot raise an error.
  if (!m_ResMgr) m_ResMgr = GameMgr().GetManager<Engine::Component>("ResourceManager");
  return m_ResMgr.Get();
}

}  // namespace HarlGame
