/*
 * Publishes input frame by frame from two states: InputFeed writes s_next, and BeginFrame swaps it
 * into s_current, which the queries read. The buttons and keys of the frame before are kept beside
 * it, and comparing them with the current ones gives the down and up edges. The stage registers
 * itself with FrameLoop during static initialization.
 */
#include "engine/input/Input.h"

#include <string>

#include "engine/Errors.h"
#include "engine/FrameLoop.h"
#include "engine/Time.h"

namespace Engine {

namespace {

bool ValidButton(int button) {
  return button >= 0 && button < 3;
}

// Zero is refused along with values outside the bitset, for which test and set would throw.
bool ValidKey(KeyCode key) {
  const int value = static_cast<int>(key);
  return value > 0 && value < kKeyCodeLimit;
}

// Whoever uses input links this file, and with it the stage that publishes input every frame.
const bool kInstalled = [] {
  FrameLoop::InstallStage(FrameStage::Input, "input", &Input::BeginFrame, &Input::Reset);
  return true;
}();

}  // namespace

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount()) {
    throw OutOfRangeError("Input.GetTouch: index " + std::to_string(index) + " is outside 0.." +
                          std::to_string(touchCount() - 1));
  }
  return s_current.touches[static_cast<std::size_t>(index)];
}

bool Input::GetMouseButton(int button) {
  return ValidButton(button) && s_current.buttons[button];
}

bool Input::GetMouseButtonDown(int button) {
  return ValidButton(button) && s_current.buttons[button] && !s_previousButtons[button];
}

bool Input::GetMouseButtonUp(int button) {
  return ValidButton(button) && !s_current.buttons[button] && s_previousButtons[button];
}

float Input::GetAxis(std::string_view name) {
  if (name == "Mouse X") return s_mouseDelta.x;
  if (name == "Mouse Y") return s_mouseDelta.y;
  if (name == "Mouse ScrollWheel") return s_current.scroll;
  return 0.0f;
}

bool Input::GetKey(KeyCode key) {
  return ValidKey(key) && s_current.keys.test(static_cast<std::size_t>(key));
}

bool Input::GetKeyDown(KeyCode key) {
  return GetKey(key) && !s_previousKeys.test(static_cast<std::size_t>(key));
}

// The key is checked here as well, because !GetKey is also true for an invalid key and test would
// then be reached with it.
bool Input::GetKeyUp(KeyCode key) {
  return ValidKey(key) && !GetKey(key) && s_previousKeys.test(static_cast<std::size_t>(key));
}

void Input::BeginFrame() {
  (void)kInstalled;
  if (s_source) s_source(Time::frameCount());
  s_previousButtons = s_current.buttons;
  s_previousKeys = s_current.keys;
  // Taken before the swap, while s_current still holds the last frame: a move from (100, 50) to
  // (110, 45) gives (10, -5).
  s_mouseDelta = s_next.mousePosition - s_current.mousePosition;
  // After this s_next holds the old frame, so each of its members has to be set again below.
  std::swap(s_current, s_next);
  // What carries over to the next frame: the mouse, the keys held, the touches that go on.
  s_next.mousePosition = s_current.mousePosition;
  s_next.buttons = s_current.buttons;
  s_next.keys = s_current.keys;
  s_next.scroll = 0.0f;
  s_next.text.clear();
  s_next.touches.clear();
  for (const Touch& t : s_current.touches) {
    // A touch that ended is reported for one frame only.
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    // Keeps a finger down when the back-end sends nothing new; SetTouches replaces the whole list.
    s_next.touches.push_back({t.fingerId, t.position, glm::vec2(0.0f), TouchPhase::Stationary});
  }
  if (s_observer) s_observer(Time::frameCount());
}

// Dropping the two functions also releases what they captured, such as a running InputRecorder.
void Input::Reset() {
  s_current = InputState{};
  s_next = InputState{};
  s_previousButtons = {};
  s_previousKeys.reset();
  s_mouseDelta = glm::vec2(0.0f);
  s_touchSupported = false;
  s_source = nullptr;
  s_observer = nullptr;
}

void InputFeed::SetMouseButton(int button, bool pressed) {
  if (ValidButton(button)) Input::s_next.buttons[static_cast<std::size_t>(button)] = pressed;
}

void InputFeed::SetKey(KeyCode key, bool held) {
  if (ValidKey(key)) Input::s_next.keys.set(static_cast<std::size_t>(key), held);
}

}  // namespace Engine
