#pragma once
// Scene objects: a name, an active flag, a transform and an ordered list of components.
// An object is active in the hierarchy when it and all its parents are active. Children and components
// are destroyed with their object. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneInternal.h"
#include "engine/Transform.h"

namespace Engine {

class Scene;

class GameObject final : public Object {
 public:
  const char* TypeName() const override { return "GameObject"; }

  // A new active root object in the active scene.
  static GameObject* Create(std::string name = "GameObject");
  // An active object in any loaded scene, by name or by "root/child/grandchild" path; null if none.
  static GameObject* Find(std::string_view nameOrPath);
  // Like Find, inactive objects included.
  static GameObject* FindIncludingInactive(std::string_view nameOrPath);

  Transform* GetTransform() { return m_transform; }
  const Transform* GetTransform() const { return m_transform; }

  bool ActiveSelf() const { return m_activeSelf; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  int GetLayer() const { return m_layer; }
  void SetLayer(int layer) { m_layer = layer; }
  // "Untagged" unless set; the renderer finds the main camera by the tag "MainCamera".
  const std::string& tag() const { return m_tag; }
  void SetTag(std::string tag) { m_tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return m_tag == tag; }

  // The scene of the object's root.
  Scene* GetScene() const;

  // A kind of transform replaces the object's transform (keeping its place, values and children), and the
  // replaced one is destroyed; any other component is appended.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    T* component = Object::Create<T>(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<Transform, T>) {
      ReplaceTransform(component);
    } else {
      Attach(component);
    }
    return component;
  }

  template <class T>
  T* GetComponent() const {
    for (Component* component : m_components) {
      if (auto* typed = dynamic_cast<T*>(component); typed && !component->IsDestroyPending()) return typed;
    }
    return nullptr;
  }

  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> result;
    for (Component* component : m_components) {
      if (auto* typed = dynamic_cast<T*>(component)) result.push_back(typed);
    }
    return result;
  }

  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;

  const std::vector<Component*>& Components() const { return m_components; }

 protected:
  void OnObjectDestroy() override;

 private:
  friend class Object;
  friend class Component;
  friend class Transform;
  friend class SceneManager;
  friend void SceneInternal::AddRoot(Scene*, GameObject*);
  friend void SceneInternal::RemoveRoot(Scene*, GameObject*);
  explicit GameObject(std::string name);

  void Attach(Component* component);
  void ReplaceTransform(Transform* replacement);
  void Detach(Component* component);
  // Tells components (and children, recursively) that the hierarchy activity may have changed.
  void PropagateActive(bool active);

  Transform* m_transform = nullptr;
  std::vector<Component*> m_components;  // owned by the object table; removed here when destroyed
  Scene* m_scene = nullptr;              // set on roots; children ask their root
  bool m_activeSelf = true;
  int m_layer = 0;
  std::string m_tag = "Untagged";
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !ActiveInHierarchy()) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (Transform* child : m_transform->Children()) {
    if (T* found = child->GetGameObject()->template GetComponentInChildren<T>(includeInactive)) return found;
  }
  return nullptr;
}

}  // namespace Engine
