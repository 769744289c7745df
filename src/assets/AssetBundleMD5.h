#pragma once
// One entry of a checksum list: a bundle file's MD5 text, as the builder wrote it, and its size in bytes.
// The host only compares such texts. Main thread only.
#include <cstdint>
#include <string>
#include <utility>

namespace HarlGame::AssetBundles {

class AssetBundleMD5 {
 public:
  AssetBundleMD5(std::string md5, std::int32_t size) : m_MD5(std::move(md5)), m_Size(size) {}

  std::string m_MD5;
  std::int32_t m_Size;
};

}  // namespace HarlGame::AssetBundles
