#include "app/BootScenes.h"

#include "app/PanelEcho.h"
#include "core/AppConst.h"
#include "core/GameMain.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "update/ResDownloadPanel.h"

namespace HarlHost {

namespace {
void AddEntry() {
  Engine::GameObject::Create("GameMain")->AddComponent<HarlGame::GameMain>();
}

void AddDownloadPanel() {
  HarlGame::CreateResDownloadUI()->GetGameObject()->AddComponent<PanelEcho>();  // headless: no screen
}
}  // namespace

void RegisterBootScenes() {
  Engine::SceneManager::RegisterSceneBuilder("direct", [](Engine::Scene&) { AddEntry(); });
  Engine::SceneManager::RegisterSceneBuilder("update", [](Engine::Scene&) {
    AddDownloadPanel();
    AddEntry();
  });
  // The panel's start-up with the bundles and script archive at hand: with resource updates off it asks
  // no update server, it only opens what is there.
  Engine::SceneManager::RegisterSceneBuilder("local", [](Engine::Scene&) {
    HarlGame::AppConst::IsResUpdate = false;
    AddDownloadPanel();
    AddEntry();
  });
}

std::vector<std::string> BootSceneNames() {
  return {"direct", "local", "update"};
}

}  // namespace HarlHost
