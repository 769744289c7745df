/*
 * Derives the names and numbers that go with bundle files: a platform name, a leading byte count
 * and a hashed bundle name.
 */
#include "assets/Utility.h"

#include <algorithm>

#include <utf8.h>

#include "core/AppConst.h"
#include "engine/Errors.h"
#include "engine/assets/Md5.h"

namespace HarlGame::AssetBundles {

std::optional<std::string> Utility::GetPlatformForAssetBundles(Engine::RuntimePlatform platform) {
  using Engine::RuntimePlatform;
  switch (platform) {
    case RuntimePlatform::OSXPlayer:
      return "OSX";
    case RuntimePlatform::WindowsPlayer:
      return "Windows";
    case RuntimePlatform::IPhonePlayer:
      return "iOS";
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::WebGLPlayer:
      return "WebGL";
    case RuntimePlatform::LinuxPlayer:
      // The headless host is a Linux player; without a name its manifest path would be the bundle folder.
      return "Linux";
    default:
      // Platforms not listed have no name, so callers must handle an empty result.
      return std::nullopt;
  }
}

std::optional<std::string> Utility::GetPlatformName() {
  return GetPlatformForAssetBundles(Engine::Application::platform());
}

std::int32_t Utility::GetAssetBundlesOffset(std::string_view abName) {
  // Checked before the setting is read, so an empty name fails even when the offset would be 0.
  if (abName.empty()) throw Engine::ArgumentError("GetAssetBundlesOffset needs a bundle name");
  return AppConst::IsResEncrypt ? LeadingByteCount(abName) : 0;
}

std::int32_t Utility::LeadingByteCount(std::string_view abName) {
  if (abName.empty()) throw Engine::ArgumentError("LeadingByteCount needs a bundle name");
  // Positions count UTF-16 code units, as the names' characters do everywhere else.
  std::string valid;
  // utf8to16 throws on malformed UTF-8, so bad sequences are replaced first.
  utf8::replace_invalid(abName.begin(), abName.end(), std::back_inserter(valid));
  const std::u16string units = utf8::utf8to16(valid);
  const auto dot = units.rfind(u'.');
  // Picks the character before the last dot, or the first one when there is no dot or it stands at
  // index 0 or 1. "ui.ab" has its dot at 2 and gives 'i'; "a.b" gives 'a'.
  const std::size_t position = dot != std::u16string::npos && dot >= 2 ? dot - 1 : 0;
  return static_cast<std::int32_t>(units[position] & kOffsetMask);
}

std::string Utility::abNameEncrypt(std::string_view abName) {
  std::string hashed = Engine::Md5::HexDigest(abName);
  // Reverses the hex digits, not the bytes: a digest ending in "1a2b" gives a name starting with
  // "b2a1".
  std::reverse(hashed.begin(), hashed.end());
  return hashed;
}

}  // namespace HarlGame::AssetBundles
