#pragma once
// Pointer input as the frame sees it: touches, mouse buttons and position, and the axes "Mouse X",
// "Mouse Y" and "Mouse ScrollWheel". A device back-end (or a test, or a replay) feeds the next frame's
// raw state through InputFeed; the frame loop's input step publishes it, so every reader in one frame sees
// the same values and button "down"/"up" edges last exactly one frame. Main thread only.
#include <array>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

// One frame's raw pointer state.
struct InputState {
  std::vector<Touch> touches;
  glm::vec2 mousePosition{0.0f};
  std::array<bool, 3> buttons{};
  float scroll = 0.0f;
};

class Input {
 public:
  static int touchCount() { return static_cast<int>(s_current.touches.size()); }
  static Touch GetTouch(int index);  // an out-of-range index is an OutOfRangeError
  static const std::vector<Touch>& touches() { return s_current.touches; }
  static bool touchSupported() { return s_touchSupported; }
  static void SetTouchSupported(bool supported) { s_touchSupported = supported; }

  static glm::vec2 mousePosition() { return s_current.mousePosition; }
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // "Mouse X", "Mouse Y" (pointer movement this frame) and "Mouse ScrollWheel"; 0 for other names.
  static float GetAxis(std::string_view name);

  // The input step of the frame loop.
  static void BeginFrame();
  static void Reset();

 private:
  friend class InputFeed;
  using State = InputState;
  static inline State s_current;
  static inline State s_next;
  static inline std::array<bool, 3> s_previousButtons{};
  static inline glm::vec2 s_mouseDelta{0.0f};
  static inline bool s_touchSupported = false;
};

// What the next frame will read. Touches are given as they are; mouse movement and the scroll amount
// accumulate until the frame takes them.
class InputFeed {
 public:
  static void SetTouches(std::vector<Touch> touches) { Input::s_next.touches = std::move(touches); }
  static void SetMousePosition(glm::vec2 position) { Input::s_next.mousePosition = position; }
  static void SetMouseButton(int button, bool pressed);
  static void AddScroll(float amount) { Input::s_next.scroll += amount; }
};

}  // namespace Engine
