/*
 * Keeps one constant table of platform names and derives the help text and the parser from it, so
 * a new row reaches both.
 */
#include "assets/PlatformNames.h"

#include <array>

namespace HarlGame::AssetBundles {

namespace {
using Engine::RuntimePlatform;
// Row order is the order of the help text.
constexpr std::array<PlatformName, 8> kPlatformNames = {{
    {"android", RuntimePlatform::Android},
    {"ios", RuntimePlatform::IPhonePlayer},
    {"windows", RuntimePlatform::WindowsPlayer},
    {"osx", RuntimePlatform::OSXPlayer},
    {"webgl", RuntimePlatform::WebGLPlayer},
    {"linux", RuntimePlatform::LinuxPlayer},
    {"windows-editor", RuntimePlatform::WindowsEditor},
    {"editor", RuntimePlatform::LinuxEditor},
}};
}  // namespace

std::span<const PlatformName> PlatformNames() {
  return kPlatformNames;
}

std::string PlatformNameList() {
  std::string list;
  for (std::size_t i = 0; i < kPlatformNames.size(); ++i) {
    // With eight rows, index 7 gets " or " before it and indexes 1 to 6 get a comma.
    if (i > 0) list += i + 1 == kPlatformNames.size() ? " or " : ", ";
    list += kPlatformNames[i].option;
  }
  return list;
}

// Matches exactly, case included: "Android" gives no value.
std::optional<Engine::RuntimePlatform> ParsePlatformName(std::string_view option) {
  for (const PlatformName& name : kPlatformNames) {
    if (name.option == option) return name.platform;
  }
  return std::nullopt;
}

}  // namespace HarlGame::AssetBundles
