#pragma once
// A small named registry of manager components on the scene object "GameManager" (found on first use and
// found again after it was destroyed). Nothing in the host registers in it; components derived from
// BaseBehaviour read it. Main thread only.
#include <map>
#include <string>

#include "engine/Component.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"

namespace HarlGame {

class Manager {
 public:
  static Manager& Instance();

  // The component registered under typeName, or a new T added to "GameManager" and registered. An entry
  // of another type is an invalid-cast error; a missing "GameManager" object an invalid-operation error.
  template <class T>
  T* AddManager(const std::string& typeName) {
    if (auto it = m_Managers.find(typeName); it != m_Managers.end()) return Cast<T>(it->second, typeName);
    Engine::GameObject* host = GameManagerObject();
    if (host == nullptr) throw Engine::InvalidOperationError("AddManager: there is no GameManager object");
    T* component = host->AddComponent<T>();
    m_Managers[typeName] = component;
    return component;
  }

  // The registered component as T; null when nothing is registered under typeName.
  template <class T>
  T* GetManager(const std::string& typeName) {
    auto it = m_Managers.find(typeName);
    return it == m_Managers.end() ? nullptr : Cast<T>(it->second, typeName);
  }

  Engine::GameObject* GameManagerObject();

 protected:
  Manager() = default;

 private:
  template <class T>
  static T* Cast(const Engine::Handle<Engine::Component>& entry, const std::string& typeName) {
    Engine::Component* component = entry.Get();
    if (component == nullptr) return nullptr;
    auto* typed = dynamic_cast<T*>(component);
    if (typed == nullptr) {
      throw Engine::InvalidCastError("manager '" + typeName + "' is a " + component->TypeName());
    }
    return typed;
  }

  static inline Engine::Handle<Engine::GameObject> m_Manager;
  static inline std::map<std::string, Engine::Handle<Engine::Component>> m_Managers;
};

// A scene component base with cached access to the manager registry and the resource manager.
class BaseBehaviour : public Engine::Behaviour {
 protected:
  Manager& GameMgr();
  // The component registered as "ResourceManager"; null unless something registered one. Looked up again
  // whenever the cached reference is empty or destroyed.
  Engine::Component* ResManager();

 private:
  Manager* m_GameMgr = nullptr;
  Engine::Handle<Engine::Component> m_ResMgr;
};

}  // namespace HarlGame
