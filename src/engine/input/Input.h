#pragma once
// Input as the frame sees it: touches, the mouse (position, three buttons, scroll; the axes "Mouse X",
// "Mouse Y" and "Mouse ScrollWheel") and the keyboard (keys held, their one-frame down/up edges, the text
// typed). A device back-end (the window, a test) feeds the next frame's raw state through InputFeed, or a
// source installed with SetSource (a replay) fills it; the input stage of the frame loop publishes it, so
// every reader in one frame sees the same values and "down"/"up" edges last exactly one frame. An observer
// (a recorder) sees each published frame. Positions are screen pixels, origin at the bottom left.
// Main thread only.
#include <array>
#include <bitset>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/KeyCode.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

using KeySet = std::bitset<kKeyCodeLimit>;

// One frame's raw state.
struct InputState {
  std::vector<Touch> touches;
  glm::vec2 mousePosition{0.0f};
  std::array<bool, 3> buttons{};
  float scroll = 0.0f;
  KeySet keys;
  std::string text;  // UTF-8, typed during the frame
};

class Input {
 public:
  static int touchCount() { return static_cast<int>(s_current.touches.size()); }
  static Touch GetTouch(int index);  // an out-of-range index is an OutOfRangeError
  static const std::vector<Touch>& touches() { return s_current.touches; }
  static bool touchSupported() { return s_touchSupported; }
  static void SetTouchSupported(bool supported) { s_touchSupported = supported; }

  static glm::vec2 mousePosition() { return s_current.mousePosition; }
  static glm::vec2 mouseScrollDelta() { return {0.0f, s_current.scroll}; }
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // "Mouse X", "Mouse Y" (pointer movement this frame) and "Mouse ScrollWheel"; 0 for other names.
  static float GetAxis(std::string_view name);

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey() { return s_current.keys.any(); }
  static bool anyKeyDown() { return (s_current.keys & ~s_previousKeys).any(); }
  static const std::string& inputString() { return s_current.text; }

  // The whole published state of this frame.
  static const InputState& State() { return s_current; }

  // A source fills the next state (through InputFeed) just before each frame publishes it, with that
  // frame's Time.frameCount; an observer sees each published frame. One of each; empty to remove.
  static void SetSource(std::function<void(int frame)> source) { s_source = std::move(source); }
  static void SetObserver(std::function<void(int frame)> observer) { s_observer = std::move(observer); }

  // The input stage of the frame loop.
  static void BeginFrame();
  static void Reset();

 private:
  friend class InputFeed;
  static inline InputState s_current;
  static inline InputState s_next;
  static inline std::array<bool, 3> s_previousButtons{};
  static inline KeySet s_previousKeys;
  static inline glm::vec2 s_mouseDelta{0.0f};
  static inline bool s_touchSupported = false;
  static inline std::function<void(int)> s_source;
  static inline std::function<void(int)> s_observer;
};

// What the next frame will read. Touches are given as they are and keys as held; mouse movement, the
// scroll amount and typed text accumulate until the frame takes them.
class InputFeed {
 public:
  static void SetTouches(std::vector<Touch> touches) { Input::s_next.touches = std::move(touches); }
  static void SetMousePosition(glm::vec2 position) { Input::s_next.mousePosition = position; }
  static void SetMouseButton(int button, bool pressed);
  static void AddScroll(float amount) { Input::s_next.scroll += amount; }
  static void SetKey(KeyCode key, bool held);
  static void SetKeys(const KeySet& held) { Input::s_next.keys = held; }
  static void AddText(std::string_view utf8) { Input::s_next.text += utf8; }
  // The next state as a whole (a replay sets every member for its frame).
  static void SetState(InputState state) { Input::s_next = std::move(state); }
  static const InputState& Next() { return Input::s_next; }
};

}  // namespace Engine
