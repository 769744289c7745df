/*
 * Looks up a shared variable's initial value by exact, case-sensitive name; the first match in
 * stored order wins.
 */
#include "engine/assets/BehaviourTreeAsset.h"

namespace Engine {

std::optional<AssetPayloads::SharedValue> BehaviourTreeAsset::GetVariable(std::string_view name) const {
  for (const auto& variable : m_data.variables) {
    if (variable.name == name) return variable.value;
  }
  return std::nullopt;
}

}  // namespace Engine
