#pragma once
// Per-application component singletons. `instance()` creates, on first use, a child of the persistent root
// named "_" + the full type name ("_HarlGame.GameApp") carrying a T component, or takes the T component of
// an existing child of that name. Once made, an instance is never replaced: after its object is destroyed,
// `instance()` yields the destroyed (null-equal) handle and `HasInstance()` is false. Outside play mode it
// yields nothing. Main thread only, without locks.
#include <functional>

#include "core/BehhaviourRoot.h"
#include "core/Logger.h"
#include "core/TypeName.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace HarlGame::Core {

namespace SingletonRegistry {
// Every component singleton's state can be forgotten so that a test starts from a fresh process.
void Add(std::function<void()> forget);
void ForgetAllForTests();
}  // namespace SingletonRegistry

template <class T>
class BehaviourSingleton : public Engine::Behaviour {
 public:
  static Engine::Handle<T> instance() {
    if (m_instance || m_haveInstanced) return m_instance;
    if (!Engine::Application::isPlaying()) return {};
    Engine::Transform* root = BehhaviourRoot::GetRootGo();
    Logger::Assert(root != nullptr);
    const std::string name = "_" + FullTypeNameOf<T>();
    T* component = nullptr;
    if (Engine::Transform* existing = root->Find(name)) {  // a direct child: the name has no "/"
      component = existing->GetGameObject()->template GetComponent<T>();
    } else {
      auto* object = Engine::GameObject::Create(name);
      object->GetTransform()->SetParent(root, false);
      component = object->template AddComponent<T>();
    }
    m_instance = component;
    if (!m_haveInstanced) SingletonRegistry::Add([] { m_instance = {}, m_haveInstanced = false; });
    m_haveInstanced = true;
    return m_instance;
  }

  static bool HasInstance() { return static_cast<bool>(m_instance); }

 protected:
  BehaviourSingleton() = default;

 private:
  static inline bool m_haveInstanced = false;
  static inline Engine::Handle<T> m_instance;
};

}  // namespace HarlGame::Core
