/*
 * Keeps a list of the assets that came from bundles and destroys those that nothing uses any more.
 * Tracking adds plain handles, which count as no use, to one shared list. Unloading prunes that
 * list, picks the unused assets, requests their destruction and returns an operation that is done
 * once their handles have gone null.
 */
#include "engine/assets/Asset.h"

#include <algorithm>
#include <unordered_map>

namespace Engine {

namespace {
std::vector<Handle<Asset>>& BundleAssets() {
  static std::vector<Handle<Asset>> assets;
  return assets;
}
}  // namespace

bool UnloadUnusedAssetsOperation::IsDone() const {
  return std::all_of(m_doomed.begin(), m_doomed.end(), [](const Handle<Asset>& asset) { return !asset; });
}

void Resources::TrackBundleAsset(Asset* asset) {
  asset->m_fromBundle = true;
  auto& assets = BundleAssets();
  // Dead entries are dropped whenever the list has doubled since the last sweep: amortised constant time.
  static std::size_t sweepAt = 64;
  if (assets.size() >= sweepAt) {
    std::erase_if(assets, [](const Handle<Asset>& tracked) { return !tracked; });
    sweepAt = std::max<std::size_t>(64, assets.size() * 2);
  }
  assets.emplace_back(asset);
}

std::shared_ptr<UnloadUnusedAssetsOperation> Resources::UnloadUnusedAssets() {
  auto& assets = BundleAssets();
  std::erase_if(assets, [](const Handle<Asset>& tracked) { return !tracked; });

  // Uses that disappear with the assets already chosen: repeat until no further asset becomes unused.
  std::unordered_map<Asset*, int> usesGoing;
  std::vector<Handle<Asset>> doomed;
  std::vector<Asset*> candidates;
  for (const auto& handle : assets) {
    if (Asset* asset = handle.Get(); asset != nullptr && !asset->IsDestroyPending())
      candidates.push_back(asset);
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (Asset*& asset : candidates) {
      // An asset goes when all its uses come from assets already chosen. Take a texture used once,
      // by an unused sprite: choosing the sprite raises the texture's going uses to 1, and 1 > 1
      // fails, so the texture follows, in the next pass if it was listed first.
      if (asset == nullptr || asset->UseCount() > usesGoing[asset]) continue;
      doomed.emplace_back(asset);
      for (Asset* held : asset->HeldAssets()) ++usesGoing[held];
      asset = nullptr;
      changed = true;
    }
  }
  for (const auto& handle : doomed) Object::Destroy(handle.Get());
  return std::make_shared<UnloadUnusedAssetsOperation>(std::move(doomed));
}

}  // namespace Engine
