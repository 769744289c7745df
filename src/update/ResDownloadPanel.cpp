/*
 * Builds the panel's object tree in code, from the root down. Child creates and places each
 * element, Fill, Label and Background dress it, and DialogButton combines them for the two dialog
 * buttons. Object names matter beyond display: MsgTip looks up "Content", "BtnOK" and "BtnCancel"
 * by name, so renaming one here makes it throw. The buttons get no handlers here; MsgTip installs
 * them.
 */
#include "update/ResDownloadPanel.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace HarlGame {

namespace {

// A UI element under `parent`, centred at `position` (canvas units from the parent's centre).
Engine::GameObject* Child(Engine::GameObject* parent, const char* name, glm::vec2 position = glm::vec2(0.0f),
                          glm::vec2 size = glm::vec2(100.0f)) {
  Engine::GameObject* child = Engine::GameObject::Create(name);
  auto* rect = child->AddComponent<Engine::RectTransform>();
  // Size and position are set after the parenting, so they hold whatever SetParent did to the
  // rect.
  rect->SetParent(parent->GetTransform(), false);
  rect->SetSizeDelta(size);
  rect->SetAnchoredPosition(position);
  return child;
}

// Stretched over its parent.
Engine::RectTransform* Fill(Engine::GameObject* object) {
  // The cast is unchecked. It holds because Child gives its objects a RectTransform; an object
  // with a plain Transform must not be passed.
  auto* rect = static_cast<Engine::RectTransform*>(object->GetTransform());
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  // With the anchors on the parent's corners, the size delta is added to the parent's size, so
  // zero means exactly as large. It also replaces the 100x100 that Child sets by default.
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
  return rect;
}

Engine::UI::Text* Label(Engine::GameObject* object, int size, const char* text = "") {
  auto* label = object->AddComponent<Engine::UI::Text>();
  label->SetFontSize(size);
  label->SetAlignment(Engine::TextAnchor::MiddleCenter);
  label->SetText(text);
  // The caption lies over its button; as a raycast target it would be hit in the button's place.
  label->raycastTarget = false;
  return label;
}

void Background(Engine::GameObject* object, Engine::Color color) {
  object->AddComponent<Engine::UI::Image>()->SetColor(color);
}

void DialogButton(Engine::GameObject* dialog, const char* name, glm::vec2 position, const char* caption) {
  Engine::GameObject* button = Child(dialog, name, position, {160, 48});
  Background(button, {0.2f, 0.45f, 0.85f, 1.0f});
  button->AddComponent<Engine::UI::Button>();
  Engine::GameObject* text = Child(button, "Text");
  Fill(text);
  Label(text, 22, caption);
}

}  // namespace

GameResDownload* CreateResDownloadUI() {
  Engine::GameObject* root = Engine::GameObject::Create("ResDownloadUI");
  root->AddComponent<Engine::RectTransform>();
  root->AddComponent<Engine::Canvas>()->SetSortingOrder(100);
  auto* scaler = root->AddComponent<Engine::UI::CanvasScaler>();
  scaler->uiScaleMode = Engine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280, 720};
  // A match of 1 scales by height alone. On a 2340x1080 screen the factor is 1080 / 720 = 1.5 and
  // the canvas measures 1560x720 units, so vertical offsets keep their proportions while the width
  // varies.
  scaler->matchWidthOrHeight = 1.0f;
  root->AddComponent<Engine::UI::GraphicRaycaster>();
  if (Engine::EventSystems::EventSystem::current() == nullptr) {
    // Made as a root object of its own, so it does not hang on the panel's lifetime.
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystems::EventSystem>();
  }

  Engine::GameObject* panel = Child(root, "Panel");
  Fill(panel);
  Background(panel, {0.08f, 0.1f, 0.16f, 1.0f});

  Engine::GameObject* download = Child(panel, "DownLoad", {0, -200}, {800, 80});
  Engine::GameObject* bar = Child(download, "ProgressBar", {0, 10}, {760, 16});
  Background(bar, {0.25f, 0.27f, 0.33f, 1.0f});
  Engine::GameObject* fill = Child(bar, "Fill");
  Fill(fill);
  Background(fill, {0.35f, 0.75f, 0.45f, 1.0f});
  auto* slider = bar->AddComponent<Engine::UI::Slider>();
  slider->fillRect =
      Engine::Handle<Engine::RectTransform>(static_cast<Engine::RectTransform*>(fill->GetTransform()));
  slider->transition = Engine::UI::Selectable::Transition::None;  // a progress bar: no state colours
  // This shuts out the player's input; code still moves the bar through SetValue.
  slider->SetInteractable(false);
  slider->SetValue(0.0f);
  Engine::GameObject* loadText = Child(download, "LoadText", {0, -22}, {760, 30});
  Engine::GameObject* loadTextText = Child(loadText, "Text");
  Fill(loadTextText);
  Label(loadTextText, 20);

  Engine::GameObject* version = Child(panel, "TextVersion", {0, -320}, {600, 30});
  Label(version, 16);

  Engine::GameObject* dialog = Child(panel, "MsgTip", {0, 0}, {560, 260});
  Background(dialog, {0.16f, 0.18f, 0.26f, 1.0f});
  Engine::GameObject* content = Child(dialog, "Content", {0, 40}, {500, 140});
  Label(content, 22);
  // The buttons are 160 wide and centred at -100 and 100, so they span -180 to -20 and 20 to 180,
  // inside the dialog's half width of 280. Their top edge is at -56, below the content's bottom
  // edge at -30.
  DialogButton(dialog, "BtnOK", {-100, -80}, "确定");
  DialogButton(dialog, "BtnCancel", {100, -80}, "取消");

  return root->AddComponent<GameResDownload>();
}

}  // namespace HarlGame
