/*
 * Double-buffers pointer input: the feed writes s_next, and BeginFrame copies it to s_current,
 * which the getters read. Values thus stay fixed until the next BeginFrame. Button edges come from
 * comparing s_current with the buttons of the frame before.
 */
#include "engine/Input.h"

#include <string>

#include "engine/Errors.h"

namespace Engine {

namespace {
bool ValidButton(int button) {
  return button >= 0 && button < 3;
}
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

void Input::BeginFrame() {
  // This and the next line need the old s_current, so they come before the copy. A pointer that
  // went from x 100 to x 130 gives "Mouse X" 30.
  s_previousButtons = s_current.buttons;
  s_mouseDelta = s_next.mousePosition - s_current.mousePosition;
  s_current = s_next;
  // Position and buttons stay in s_next, so a held button needs no further feeding. Scroll
  // restarts at zero: amounts 1 and 2 fed before one frame read as 3 in it.
  s_next.scroll = 0.0f;
  // A touch that ended is reported for one frame only.
  std::erase_if(s_next.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : s_next.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.0f);
  }
}

void Input::Reset() {
  s_current = State{};
  s_next = State{};
  s_previousButtons = {};
  s_mouseDelta = glm::vec2(0.0f);
  s_touchSupported = false;
}

void InputFeed::SetMouseButton(int button, bool pressed) {
  if (ValidButton(button)) Input::s_next.buttons[static_cast<std::size_t>(button)] = pressed;
}

}  // namespace Engine
