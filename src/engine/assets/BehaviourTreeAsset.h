#pragma once
// A stored behaviour tree: the task tree (each task's type name, its properties as text, its children in
// order) and the tree's shared variables with their initial values. The behaviour-tree runtime builds a
// running tree from it; the asset itself is never changed by running. Main thread only.
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetPayloads.h"

namespace Engine {

class BehaviourTreeAsset final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::BehaviourTree;
  const char* TypeName() const override { return "BehaviourTreeAsset"; }
  AssetType Type() const override { return kAssetType; }

  const AssetPayloads::TaskNode& root() const { return m_data.root; }
  const std::vector<AssetPayloads::SharedVariable>& variables() const { return m_data.variables; }
  // The initial value of a shared variable; none when the tree has no variable of that name.
  std::optional<AssetPayloads::SharedValue> GetVariable(std::string_view name) const;

 private:
  friend class Object;
  BehaviourTreeAsset(std::string name, AssetPayloads::BehaviourTreeData data)
      : Asset(std::move(name)), m_data(std::move(data)) {}

  AssetPayloads::BehaviourTreeData m_data;
};

}  // namespace Engine
