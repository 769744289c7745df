#pragma once
// The kinds of asset a bundle stores, used both as the type code in a bundle's table of contents and as the
// type filter of an asset load (Any matches every kind). The codes are part of the bundle file format.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

enum class AssetType : std::uint8_t {
  Any = 0,
  TextAsset = 1,
  Texture2D = 2,
  Sprite = 3,
  GameObject = 4,  // a scene-object template (GameObjectTemplate), instantiated into the scene graph
  Scene = 5,
  AudioClip = 6,
  Shader = 7,
  Material = 8,
  Font = 9,
  BehaviourTree = 10,
  AssetBundleManifest = 11,
  Mesh = 12,
  // Made at run time, never stored in a bundle.
  RenderTexture = 100,
  TimelineAsset = 101,
  VideoClip = 102,
};

// "TextAsset", "Texture2D", ...; "Object" for Any.
std::string_view AssetTypeName(AssetType type);
// The inverse of AssetTypeName ("Object" gives Any); none for an unknown name.
std::optional<AssetType> AssetTypeFromName(std::string_view name);
// True for the codes a table of contents may hold (every type but Any).
bool IsStoredAssetType(std::uint8_t code);

}  // namespace Engine
