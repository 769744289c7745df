/*
 * Turns a bundle path into a scene name by registering the entry component's type, opening the
 * bundle and cutting its first scene path down to a bare name; the registration and the open
 * bundle outlast the call, for the scene load that follows.
 */
#include "app/BootSceneFile.h"

#include <filesystem>

#include "assets/Utility.h"
#include "core/GameMain.h"
#include "engine/Console.h"
#include "engine/GameObject.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/ComponentTypes.h"

namespace HarlHost {

std::optional<std::string> OpenBootSceneFile(const std::string& path) {
  // The check lets a second call skip registering the same name again.
  if (!Engine::ComponentTypes::IsRegistered("GameMain")) {
    Engine::ComponentTypes::Register("GameMain",
                                     [](Engine::GameObject& object, const auto&) -> Engine::Component* {
                                       return object.AddComponent<HarlGame::GameMain>();
                                     });
  }
  // A protected bundle starts with the leading bytes its file name calls for.
  const std::string name = std::filesystem::path(path).filename().string();
  Engine::AssetBundle* bundle =
      Engine::AssetBundle::LoadFromFile(path, HarlGame::AssetBundles::Utility::GetAssetBundlesOffset(name));
  if (bundle == nullptr) return std::nullopt;  // the bundle reader has said why
  const auto scenes = bundle->GetAllScenePaths();
  if (scenes.empty()) {
    Engine::Console::Error("boot scene file " + path + " holds no scene");
    return std::nullopt;
  }
  // Drops the folders and the extension: Assets/Scenes/Boot.unity gives Boot.
  return std::filesystem::path(scenes.front()).stem().string();
}

}  // namespace HarlHost
