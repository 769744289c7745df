#pragma once
// The two versions of a bundle and of a checksum list that the install-loop child writes in turn, so the
// killing test can tell a whole old or new file from anything else.
#include <cstdint>
#include <string>
#include <vector>

#include "assets/AssetBundleMD5Infos.h"

namespace UpdateTesting {

inline std::vector<std::uint8_t> BundleVersion(int version) {
  std::vector<std::uint8_t> bytes(1024 * 1024 + version);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + version * 101);
  return bytes;
}

inline HarlGame::AssetBundles::AssetBundleMD5Infos ListVersion(int version) {
  HarlGame::AssetBundles::AssetBundleMD5Infos list;
  for (int i = 0; i < 1000 + version; ++i)
    list.AddAssetBundleMD5("bundle" + std::to_string(i) + ".abd", "md5-" + std::to_string(i * 7 + version),
                           i);
  return list;
}

}  // namespace UpdateTesting
