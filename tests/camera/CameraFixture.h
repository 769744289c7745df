#pragma once
// A 1920 x 1080 mobile screen with an overlay canvas (raycast by an event system), a main camera carrying a
// brain and the gesture component, and a log of every gesture event raised.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "camera/CameraInputHelp.h"
#include "engine/Application.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UiFixture.h"
#include "engine/vcam/CameraBrain.h"

namespace CameraTest {

class Panel final : public Engine::UI::Graphic {
 public:
  const char* TypeName() const override { return "Panel"; }
};

inline std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

class CameraTest : public UiTest::UiTest {
 protected:
  CameraTest() {
    Engine::Screen::SetResolution(1920, 1080);
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    canvas->GetGameObject()->AddComponent<Engine::UI::GraphicRaycaster>();
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystems::EventSystem>();
    cameraObject = Engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Engine::Camera>();
    brain = cameraObject->AddComponent<Engine::CameraBrain>();
    input = cameraObject->AddComponent<HarlGame::CameraInputHelp>();
    input->singleMove.AddListener(
        Engine::Delegate<void(float, float, glm::vec2)>::Unique([this](float x, float y, glm::vec2 p) {
          log.push_back("move " + Number(x) + " " + Number(y) + " @" + Number(p.x) + "," + Number(p.y));
        }));
    input->slideMoveFinish.AddListener(Engine::Delegate<void(float, float)>::Unique(
        [this](float x, float y) { log.push_back("move end " + Number(x) + " " + Number(y)); }));
    input->zoomMove.AddListener(Engine::Delegate<void(float, HarlGame::ZoomTouchState)>::Unique(
        [this](float delta, HarlGame::ZoomTouchState state) {
          log.push_back("zoom " + Number(delta) + " " + std::to_string(static_cast<int>(state)));
        }));
    input->zoomMoveFinish.AddListener(
        Engine::Delegate<void(HarlGame::ZoomTouchState, HarlGame::ZoomTouchState)>::Unique(
            [this](HarlGame::ZoomTouchState from, HarlGame::ZoomTouchState to) {
              log.push_back("zoom end " + std::to_string(static_cast<int>(from)) + " " +
                            std::to_string(static_cast<int>(to)));
            }));
    Frame();  // the engine's first frame has no time step, so it reads no gesture
  }

  // A UI panel centred at `center` (screen pixels) of `size`.
  Panel* PanelAt(const std::string& name, glm::vec2 center, glm::vec2 size) {
    Engine::RectTransform* rect = Element(name);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(center - glm::vec2(960, 540));
    return rect->GetGameObject()->AddComponent<Panel>();
  }

  // One frame with these touches; the log of what it raised.
  std::vector<std::string> Touches(std::vector<Engine::Touch> touches, double seconds = 1.0 / 30.0) {
    log.clear();
    Engine::InputFeed::SetTouches(std::move(touches));
    Frame(seconds);
    return log;
  }

  Engine::GameObject* cameraObject = nullptr;
  Engine::Camera* camera = nullptr;
  Engine::CameraBrain* brain = nullptr;
  HarlGame::CameraInputHelp* input = nullptr;
  std::vector<std::string> log;
};

using Engine::TouchPhase;
using Log = std::vector<std::string>;

inline Engine::Touch T(int finger, glm::vec2 position, TouchPhase phase, glm::vec2 delta = {0, 0}) {
  return {finger, position, delta, phase};
}

}  // namespace CameraTest
