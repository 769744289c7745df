#pragma once
// A scene-object template: a stored object tree (names, active flags, layers, local transforms, components
// with their properties, children) that Instantiate turns into live scene objects. The whole tree is built
// inactive and then activated once, so every component sees the complete tree when it wakes, as in a loaded
// scene. The template is not itself in any scene. Main thread only.
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetPayloads.h"

namespace Engine {

class GameObject;
class Transform;

class GameObjectTemplate final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::GameObject;
  const char* TypeName() const override { return "GameObjectTemplate"; }
  AssetType Type() const override { return kAssetType; }

  const AssetPayloads::ObjectNode& root() const { return m_root; }

  // A new object tree under `parent` (local transform kept), or a new root of the active scene.
  GameObject* Instantiate(Transform* parent = nullptr) const;

 private:
  friend class Object;
  GameObjectTemplate(std::string name, AssetPayloads::ObjectNode root)
      : Asset(std::move(name)), m_root(std::move(root)) {}

  AssetPayloads::ObjectNode m_root;
};

// Builds the live tree of one stored object (the template's and the scene loader's shared step).
GameObject* InstantiateObjectTree(const AssetPayloads::ObjectNode& node, Transform* parent);

}  // namespace Engine
