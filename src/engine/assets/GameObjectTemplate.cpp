#include "engine/assets/GameObjectTemplate.h"

#include "engine/GameObject.h"
#include "engine/assets/ComponentTypes.h"

namespace Engine {

namespace {

// `parent` is always inactive in the hierarchy here, so nothing wakes before the tree is complete.
GameObject* Build(const AssetPayloads::ObjectNode& node, Transform* parent) {
  GameObject* object = GameObject::Create(node.name);
  object->SetActive(false);
  Transform* transform = object->GetTransform();
  transform->SetParent(parent, false);
  transform->localPosition = node.position;
  transform->localRotation = node.rotation;
  transform->localScale = node.scale;
  object->SetLayer(node.layer);
  object->SetActive(node.active);
  for (const auto& component : node.components) ComponentTypes::Add(*object, component);
  // A stored RectTransform replaces the object's transform: the children go under the one it has now.
  for (const auto& child : node.children) Build(child, object->GetTransform());
  return object;
}

}  // namespace

GameObject* InstantiateObjectTree(const AssetPayloads::ObjectNode& node, Transform* parent) {
  // An inactive stand-in parent lets the root take its own active flag before it is seen; moving the root
  // to its real place then wakes the whole tree at once.
  GameObject* holder = GameObject::Create("__instantiate");
  holder->SetActive(false);
  const std::size_t mark = ComponentTypes::BeginTree();
  GameObject* root = Build(node, holder->GetTransform());
  ComponentTypes::EndTree(mark);
  root->GetTransform()->SetParent(parent, false);
  Object::DestroyImmediate(holder);
  return root;
}

GameObject* GameObjectTemplate::Instantiate(Transform* parent) const {
  return InstantiateObjectTree(m_root, parent);
}

}  // namespace Engine
