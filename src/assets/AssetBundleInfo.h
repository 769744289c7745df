#pragma once
// The bundle loader's record of one bundle in its table of open bundles: the engine bundle (absent until its
// open completes), the number of outstanding loads (1 at creation) and the bundle name. Main thread only.
#include <cstdint>
#include <string>

#include "engine/Object.h"
#include "engine/assets/AssetBundle.h"

namespace HarlGame::AssetBundles {

class AssetBundleInfo {
 public:
  explicit AssetBundleInfo(std::string AssetBundleName) : m_AssetBundleName(std::move(AssetBundleName)) {}

  Engine::Handle<Engine::AssetBundle> m_AssetBundle;
  std::int32_t m_ReferencedCount = 1;
  std::string m_AssetBundleName;
};

}  // namespace HarlGame::AssetBundles
