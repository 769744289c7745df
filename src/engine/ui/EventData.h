#pragma once
// The data the event system hands to event handlers: the plain event data (who is selected, whether a
// handler used the event), the navigation-axis data of move events, and the pointer data of a mouse
// button or a finger, kept from frame to frame while the pointer lives. Main thread only.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/GameObject.h"
#include "engine/Object.h"

namespace Engine::EventSystems {

class EventSystem;

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* system) : m_system(system) {}
  virtual ~BaseEventData() = default;

  bool used() const { return m_used; }
  void Use() { m_used = true; }
  void Reset() { m_used = false; }
  EventSystem* eventSystem() const { return m_system; }
  GameObject* selectedObject() const;
  void SetSelectedObject(GameObject* object);

 private:
  EventSystem* m_system;
  bool m_used = false;
};

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class AxisEventData final : public BaseEventData {
 public:
  using BaseEventData::BaseEventData;
  glm::vec2 moveVector{0.0f};
  MoveDirection moveDir = MoveDirection::None;
};

// One hit of a raycast: the object, where, and how it sorts against the other hits (nearest first).
struct RaycastResult {
  Handle<GameObject> gameObject;
  float distance = 0.0f;
  int sortingOrder = 0;  // of the canvas
  int depth = 0;         // within the canvas, higher on top
  glm::vec2 screenPosition{0.0f};
  glm::vec3 worldPosition{0.0f};
  bool isValid() const { return static_cast<bool>(gameObject); }
};

class PointerEventData final : public BaseEventData {
 public:
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };
  using BaseEventData::BaseEventData;

  int pointerId = 0;  // a finger's id; -1, -2, -3 for the mouse's left, right and middle button
  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};
  glm::vec2 pressPosition{0.0f};
  glm::vec2 scrollDelta{0.0f};
  InputButton button = InputButton::Left;
  float clickTime = 0.0f;
  int clickCount = 0;
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  Handle<GameObject> pointerEnter;
  Handle<GameObject> pointerPress;     // the object that took the press (a down or click handler)
  Handle<GameObject> rawPointerPress;  // the object under the pointer at the press
  Handle<GameObject> lastPress;
  Handle<GameObject> pointerDrag;
  std::vector<Handle<GameObject>> hovered;

  bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
  bool IsScrolling() const { return scrollDelta.x != 0.0f || scrollDelta.y != 0.0f; }
};

}  // namespace Engine::EventSystems
