#pragma once
// Bundle naming rules shared by the host and the bundle builder: the platform folder name, the hashed bundle
// name, and the number of leading bytes in front of a protected bundle file.
//
// The leading-byte count of a bundle is the code of one character of its name masked with kOffsetMask: the
// character just before the name's last ".", or its first character when the name has no "." or its last
// "." is its first or second character (every hashed name takes its first hexadecimal digit). The builder
// writes exactly LeadingByteCount(name) bytes; the host skips GetAssetBundlesOffset(name) bytes, which is
// the same count while AppConst::IsResEncrypt is on and 0 otherwise. The manifest bundle never has them.
//
// Thread rules: every function may be called from any thread; GetPlatformName and GetAssetBundlesOffset
// read engine and host settings that the main thread writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Application.h"

namespace HarlGame::AssetBundles {

class Utility {
 public:
  // Folder names of the bundle-building tool's output.
  static constexpr std::string_view AssetBundlesOutputPath = "AssetBundles";
  static constexpr std::string_view AssetBundlesUncompressedPath = "AssetBundles_Uncompressed";
  static constexpr std::string_view AssetBundlesEncryptOutputPath = "AssetBundles_Encrypt";

  // Up to 31 leading bytes.
  static constexpr std::uint32_t kOffsetMask = 0x1F;

  // "OSX", "Windows", "iOS", "Android", "WebGL", "Linux" for the players; none for the editors (paths join
  // an absent name as empty text). Computed on every call.
  static std::optional<std::string> GetPlatformName();
  // The same name for a given platform (the bundle builder names its manifest for a platform it does not
  // run on).
  static std::optional<std::string> GetPlatformForAssetBundles(Engine::RuntimePlatform platform);

  // LeadingByteCount(abName) while AppConst::IsResEncrypt is on, else 0. Raises Engine::ArgumentError for an
  // empty name.
  static std::int32_t GetAssetBundlesOffset(std::string_view abName);
  // The leading-byte count of the rule above, whatever the switch says (the builder's side).
  static std::int32_t LeadingByteCount(std::string_view abName);

  // The hashed bundle name: the MD5 text of the name's UTF-8 bytes, reversed; always 32 characters.
  static std::string abNameEncrypt(std::string_view abName);
};

}  // namespace HarlGame::AssetBundles
