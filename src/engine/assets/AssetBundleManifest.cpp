/*
 * Answers queries about a build's bundles from decoded manifest data, finding each bundle by name
 * through an index built once at construction.
 */
#include "engine/assets/AssetBundleManifest.h"

namespace Engine {

AssetBundleManifest::AssetBundleManifest(std::string name, AssetPayloads::ManifestData data)
    : Asset(std::move(name)), m_data(std::move(data)) {
  // The index stores positions in m_data.bundles, so that list must not change afterwards. emplace
  // keeps the first of two equal names.
  for (std::size_t i = 0; i < m_data.bundles.size(); ++i) m_index.emplace(m_data.bundles[i].name, i);
}

const AssetPayloads::ManifestBundle* AssetBundleManifest::Find(std::string_view assetBundleName) const {
  // Names must match exactly, including case. The pointer refers into m_data and is valid only as
  // long as the manifest.
  auto it = m_index.find(std::string(assetBundleName));
  return it == m_index.end() ? nullptr : &m_data.bundles[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  names.reserve(m_data.bundles.size());
  for (const auto& bundle : m_data.bundles) names.push_back(bundle.name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view assetBundleName) const {
  const auto* bundle = Find(assetBundleName);
  // The list is copied, so the caller may keep it after the manifest is gone.
  return bundle != nullptr ? bundle->allDependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view assetBundleName) const {
  const auto* bundle = Find(assetBundleName);
  return bundle != nullptr ? bundle->directDependencies : std::vector<std::string>{};
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view assetBundleName) const {
  const auto* bundle = Find(assetBundleName);
  return bundle != nullptr ? bundle->hash : Hash128{};
}

}  // namespace Engine
