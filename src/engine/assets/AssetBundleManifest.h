#pragma once
// The bundle manifest: every bundle of a build with its dependencies and its 128-bit content hash. It is the
// one asset, "AssetBundleManifest", of the manifest bundle that the builder writes next to the bundles.
// Queries about an unknown bundle answer empty lists and an invalid (all-zero) hash. Main thread only.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/Hash128.h"

namespace Engine {

class AssetBundleManifest final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::AssetBundleManifest;
  const char* TypeName() const override { return "AssetBundleManifest"; }
  AssetType Type() const override { return kAssetType; }

  // Every bundle name, in build order.
  std::vector<std::string> GetAllAssetBundles() const;
  // Direct and indirect dependencies, in the order they should be opened.
  std::vector<std::string> GetAllDependencies(std::string_view assetBundleName) const;
  std::vector<std::string> GetDirectDependencies(std::string_view assetBundleName) const;
  Hash128 GetAssetBundleHash(std::string_view assetBundleName) const;

 private:
  friend class Object;
  AssetBundleManifest(std::string name, AssetPayloads::ManifestData data);
  const AssetPayloads::ManifestBundle* Find(std::string_view assetBundleName) const;

  AssetPayloads::ManifestData m_data;
  std::unordered_map<std::string, std::size_t> m_index;
};

}  // namespace Engine
