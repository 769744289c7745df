#include "update/ResDownloadPanel.h"

#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace HarlGame {

namespace {

Engine::GameObject* Child(Engine::GameObject* parent, const char* name) {
  Engine::GameObject* child = Engine::GameObject::Create(name);
  child->GetTransform()->SetParent(parent->GetTransform(), false);
  return child;
}

}  // namespace

GameResDownload* CreateResDownloadUI() {
  Engine::GameObject* root = Engine::GameObject::Create("ResDownloadUI");
  Engine::GameObject* panel = Child(root, "Panel");

  Engine::GameObject* download = Child(panel, "DownLoad");
  Child(download, "ProgressBar")->AddComponent<Engine::UI::Slider>();
  Child(Child(download, "LoadText"), "Text")->AddComponent<Engine::UI::Text>();

  Child(panel, "TextVersion")->AddComponent<Engine::UI::Text>();

  Engine::GameObject* dialog = Child(panel, "MsgTip");
  Child(dialog, "Content")->AddComponent<Engine::UI::Text>();
  Child(dialog, "BtnOK")->AddComponent<Engine::UI::Button>();
  Child(dialog, "BtnCancel")->AddComponent<Engine::UI::Button>();

  return root->AddComponent<GameResDownload>();
}

}  // namespace HarlGame
