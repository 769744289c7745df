#pragma once
// A screen of 1280x720 pixels with one overlay canvas; elements are made under it or under each other.
#include <string>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineFixture.h"

namespace UiTest {

// The plain graphic: its rectangle in its colour; counts how often its mesh was made.
class Panel final : public Engine::UI::Graphic {
 public:
  const char* TypeName() const override { return "Panel"; }
  int populated = 0;

 protected:
  void OnPopulateMesh(Engine::UI::UIMesh& mesh) override {
    ++populated;
    Graphic::OnPopulateMesh(mesh);
  }
};

class UiTest : public TestSupport::EngineTest {
 protected:
  UiTest() {
    Engine::Screen::SetResolution(1280, 720);
    Engine::GameObject* object = Engine::GameObject::Create("Canvas");
    canvasRect = object->AddComponent<Engine::RectTransform>();
    canvas = object->AddComponent<Engine::Canvas>();
  }
  ~UiTest() override { Engine::Screen::SetResolution(1280, 720); }

  // A UI element under `parent` (the canvas when null).
  Engine::RectTransform* Element(const std::string& name, Engine::RectTransform* parent = nullptr) {
    Engine::GameObject* object = Engine::GameObject::Create(name);
    auto* rect = object->AddComponent<Engine::RectTransform>();
    rect->SetParent(parent != nullptr ? parent : canvasRect, false);
    return rect;
  }

  Engine::RectTransform* canvasRect = nullptr;
  Engine::Canvas* canvas = nullptr;
};

}  // namespace UiTest
