#pragma once
// The platform names that the command lines take (`harlhost --platform`, `harlpack bundles build
// --platform`), the run-time platform each one stands for, and its platform folder name (the last folder of
// the bundle folders and the manifest bundle's name; none for the editors, which read source assets).
//
// Thread rules: the table is constant; every function may be called from any thread.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/Application.h"

namespace HarlGame::AssetBundles {

struct PlatformName {
  std::string_view option;  // "android"
  Engine::RuntimePlatform platform;
};

// Every name, in the order the help texts list them: the players first, then the editors.
std::span<const PlatformName> PlatformNames();

// "android, ios, windows, osx, webgl, linux, windows-editor or editor"
std::string PlatformNameList();

std::optional<Engine::RuntimePlatform> ParsePlatformName(std::string_view option);

}  // namespace HarlGame::AssetBundles
