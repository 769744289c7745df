#include "app/BootScenes.h"

#include "core/GameMain.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace HarlHost {

namespace {
void AddEntry() { Engine::GameObject::Create("GameMain")->AddComponent<HarlGame::GameMain>(); }
}  // namespace

void RegisterBootScenes() {
  Engine::SceneManager::RegisterSceneBuilder("direct", [](Engine::Scene&) { AddEntry(); });
  Engine::SceneManager::RegisterSceneBuilder("update", [](Engine::Scene&) {
    Engine::GameObject::Create("ResDownloadUI");
    AddEntry();
  });
}

std::vector<std::string> BootSceneNames() { return {"direct", "update"}; }

}  // namespace HarlHost
