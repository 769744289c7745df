#include "app/BootScenes.h"

#include "app/PanelEcho.h"
#include "core/GameMain.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "update/ResDownloadPanel.h"

namespace HarlHost {

namespace {
void AddEntry() {
  Engine::GameObject::Create("GameMain")->AddComponent<HarlGame::GameMain>();
}
}  // namespace

void RegisterBootScenes() {
  Engine::SceneManager::RegisterSceneBuilder("direct", [](Engine::Scene&) { AddEntry(); });
  Engine::SceneManager::RegisterSceneBuilder("update", [](Engine::Scene&) {
    HarlGame::CreateResDownloadUI()->GetGameObject()->AddComponent<PanelEcho>();  // headless: no screen
    AddEntry();
  });
}

std::vector<std::string> BootSceneNames() {
  return {"direct", "update"};
}

}  // namespace HarlHost
