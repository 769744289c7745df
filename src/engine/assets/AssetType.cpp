/*
 * Maps asset types to names and back by searching one shared table in both directions, and tests
 * type codes by range.
 */
#include "engine/assets/AssetType.h"

#include <array>
#include <utility>

namespace Engine {

namespace {
constexpr std::array<std::pair<AssetType, std::string_view>, 16> kNames = {{
    {AssetType::Any, "Object"},
    {AssetType::TextAsset, "TextAsset"},
    {AssetType::Texture2D, "Texture2D"},
    {AssetType::Sprite, "Sprite"},
    {AssetType::GameObject, "GameObject"},
    {AssetType::Scene, "Scene"},
    {AssetType::AudioClip, "AudioClip"},
    {AssetType::Shader, "Shader"},
    {AssetType::Material, "Material"},
    {AssetType::Font, "Font"},
    {AssetType::BehaviourTree, "BehaviourTree"},
    {AssetType::AssetBundleManifest, "AssetBundleManifest"},
    {AssetType::Mesh, "Mesh"},
    {AssetType::RenderTexture, "RenderTexture"},
    {AssetType::TimelineAsset, "TimelineAsset"},
    {AssetType::VideoClip, "VideoClip"},
}};
}  // namespace

std::string_view AssetTypeName(AssetType type) {
  for (const auto& [value, name] : kNames) {
    if (value == type) return name;
  }
  // A value without a table entry gets the same name as Any, so converting it back gives Any.
  return "Object";
}

std::optional<AssetType> AssetTypeFromName(std::string_view name) {
  for (const auto& [value, entry] : kNames) {
    if (entry == name) return value;
  }
  return std::nullopt;
}

// A plain range test that relies on the storable codes being contiguous: 1 to 12 pass, while 0 and
// the run-time codes 100 to 102 do not.
bool IsStoredAssetType(std::uint8_t code) {
  return code >= static_cast<std::uint8_t>(AssetType::TextAsset) &&
         code <= static_cast<std::uint8_t>(AssetType::Mesh);
}

}  // namespace Engine
