#include "assets/TextAssetName.h"

namespace HarlGame::AssetBundles {

std::string TextAssetLoadName(const Engine::AssetBundle& bundle, const std::string& bytesName) {
  if (bundle.Contains(bytesName)) return bytesName;
  // The bundle finds "<name>" by the stored names without their extensions, restricted to the type asked.
  return bytesName.substr(0, bytesName.size() - std::string(".bytes").size());
}

}  // namespace HarlGame::AssetBundles
