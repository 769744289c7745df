/*
 * Builds, finds, switches and tears down the objects of the scene tree. The tree itself lives in
 * the transforms: activity and scene are found by walking up the parents, while searches and
 * teardown walk down through the children. An object's transform is also an entry in its component
 * list, so code that walks the list meets it too. Callbacks and destruction can change these
 * lists, so the walks that trigger them work on copies.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Lifecycle.h"
#include "engine/Scene.h"
#include "engine/SceneInternal.h"

namespace Engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject* GameObject::Create(std::string name) {
  auto* object = Object::Create<GameObject>(std::move(name));
  object->m_transform = Object::Create<Transform>();
  object->Attach(object->m_transform);
  SceneInternal::AddRoot(SceneManager::GetActiveScene(), object);
  return object;
}

namespace {

GameObject* FindIn(std::string_view nameOrPath, bool includeInactive) {
  auto usable = [includeInactive](GameObject* object) {
    return object != nullptr && !object->IsDestroyPending() &&
           (includeInactive || object->ActiveInHierarchy());
  };
  std::vector<Scene*> scenes = SceneManager::LoadedScenes();
  // The persistent scene comes last, so an object of the same name in another loaded scene is
  // found first.
  scenes.push_back(SceneManager::PersistentScene());

  if (const auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
    // A path starts at a root object.
    const auto rootName = nameOrPath.substr(0, slash);
    // For "a/b/c" the root must be named "a" and "b/c" is looked up below it. Roots can share a
    // name, so a miss moves on to the next root.
    const auto rest = nameOrPath.substr(slash + 1);
    for (Scene* scene : scenes) {
      for (GameObject* root : scene->RootObjects()) {
        if (root->GetName() != rootName) continue;
        Transform* found = root->GetTransform()->Find(rest);
        if (found != nullptr && usable(found->GetGameObject())) return found->GetGameObject();
      }
    }
    return nullptr;
  }

  // A plain name matches any object, depth first in hierarchy order.
  std::vector<Transform*> stack;
  for (Scene* scene : scenes) {
    for (GameObject* root : scene->RootObjects()) {
      stack.assign(1, root->GetTransform());
      while (!stack.empty()) {
        Transform* current = stack.back();
        stack.pop_back();
        GameObject* object = current->GetGameObject();
        // The whole subtree is skipped, since nothing below an inactive object can be active. An
        // object waiting for destruction only fails the match below; its children are still
        // visited.
        if (!includeInactive && !object->ActiveInHierarchy()) continue;
        if (object->GetName() == nameOrPath && usable(object)) return object;
        const auto& children = current->Children();
        // Pushed in reverse, so the first child is popped first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
      }
    }
  }
  return nullptr;
}

}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
  return FindIn(nameOrPath, false);
}
GameObject* GameObject::FindIncludingInactive(std::string_view nameOrPath) {
  return FindIn(nameOrPath, true);
}

bool GameObject::ActiveInHierarchy() const {
  for (const Transform* t = m_transform; t != nullptr; t = t->GetParent()) {
    if (!t->GetGameObject()->m_activeSelf) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (m_activeSelf == active) return;
  // Under an inactive parent both values are false, so only the flag changes and no callback runs.
  const bool before = ActiveInHierarchy();
  m_activeSelf = active;
  const bool after = ActiveInHierarchy();
  if (before != after) PropagateActive(after);
}

void GameObject::PropagateActive(bool active) {
  // Snapshots: callbacks may add components or children while we walk.
  const std::vector<Component*> components = m_components;
  for (Component* component : components) {
    if (Handle<Component>(component)) component->OnHierarchyActiveChanged(active);
  }
  const std::vector<Transform*> children = m_transform->Children();
  for (Transform* child : children) {
    // A child whose own flag is off was inactive before and stays so, and nothing below it changes
    // either.
    if (Handle<Transform>(child) && child->GetGameObject()->m_activeSelf) {
      child->GetGameObject()->PropagateActive(active);
    }
  }
}

Scene* GameObject::GetScene() const {
  const Transform* root = m_transform;
  while (root->GetParent() != nullptr) root = root->GetParent();
  return root->GetGameObject()->m_scene;
}

void GameObject::Attach(Component* component) {
  // Must be set before the activity is asked for: when the component is the object's own
  // transform, ActiveInHierarchy follows this pointer at once.
  component->m_gameObject = this;
  m_components.push_back(component);
  if (auto* behaviour = dynamic_cast<Behaviour*>(component)) Lifecycle::Track(behaviour);
  component->OnHierarchyActiveChanged(ActiveInHierarchy());
}

void GameObject::ReplaceTransform(Transform* replacement) {
  Transform* old = m_transform;
  replacement->m_gameObject = this;
  replacement->TakePlaceOf(*old);
  // The replacement takes the old transform's slot, so component order is kept. It does not pass
  // through Attach and gets no OnHierarchyActiveChanged call here.
  std::replace(m_components.begin(), m_components.end(), static_cast<Component*>(old),
               static_cast<Component*>(replacement));
  m_transform = replacement;
  old->m_gameObject = nullptr;  // no longer ours: destroying it must not detach anything
  Object::DestroyImmediate(old);
}

void GameObject::Detach(Component* component) {
  std::erase(m_components, component);
}

void GameObject::OnObjectDestroy() {
  // Children first, then components, then the transform.
  const std::vector<Transform*> children = m_transform->Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    Object::DestroyImmediate((*it)->GetGameObject());
  const std::vector<Component*> components = m_components;
  // Reverse order: with components transform, A and B, B goes first, then A. The transform is left
  // for last, so the others can still reach it during their own teardown.
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    if (*it != m_transform) Object::DestroyImmediate(*it);
  }
  Object::DestroyImmediate(m_transform);
  if (m_scene != nullptr) SceneInternal::RemoveRoot(m_scene, this);
}

}  // namespace Engine
