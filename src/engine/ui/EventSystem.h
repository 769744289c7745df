#pragma once
// The event system: once per frame (its update) the pointer input module turns the frame's input into UI
// events, and it keeps the selected object.
//
// Pointers: each touch is a pointer with its finger id; without touches the mouse's three buttons are the
// pointers -1, -2, -3 and the mouse also hovers. For each pointer: a raycast through every active graphic
// raycaster (nearest first: canvas sorting order, then depth) finds the object under it; enter and exit go
// to the objects the pointer enters and leaves (a finger leaves when it lifts); a press sends down (to the
// nearest object with a down handler, or with a click handler) and initialise-potential-drag (to the nearest
// with a drag handler); moving more than pixelDragThreshold pixels from the press begins a drag, which takes
// the press away (up goes to the pressed object, no click follows); each move then sends drag; a release
// sends up to the pressed object, click when it is still the object with a click handler under the pointer,
// drop to the object under the pointer and end drag when a drag ran. The wheel sends scroll.
// Keyboard: the arrow keys send move (navigation) to the selected object, Return submit, Escape cancel, and
// the selected object gets update-selected every frame (an input field types there).
// Main thread only.
#include <map>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/EventData.h"

namespace Engine::EventSystems {

class EventSystem final : public Behaviour {
 public:
  const char* TypeName() const override { return "EventSystem"; }

  // The enabled event system (the last enabled), or null.
  static EventSystem* current();

  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;
  Handle<GameObject> firstSelectedGameObject;

  GameObject* currentSelectedGameObject() const { return m_selected.Get(); }
  // Deselects the old object and selects the new one (deselect and select events); null clears.
  void SetSelectedGameObject(GameObject* selected);
  bool alreadySelecting() const { return m_selecting; }

  // Every hit at the pointer's position, nearest first (into `results`, cleared).
  void RaycastAll(const PointerEventData& pointer, std::vector<RaycastResult>& results) const;
  // Whether the pointer (a finger id, or -1 for the mouse) is over a UI object.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  // Processes the frame's input (called by OnUpdate; tests may call it directly).
  void Process();

  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override { Process(); }

 private:
  friend class Object;
  EventSystem() = default;

  PointerEventData& Pointer(int id);
  void ProcessTouches();
  void ProcessMouse();
  void ProcessPointer(PointerEventData& data, bool pressed, bool released, bool leavesOnRelease);
  void ProcessPress(PointerEventData& data, GameObject* over);
  void ProcessRelease(PointerEventData& data, GameObject* over, bool leavesOnRelease);
  void ProcessDrag(PointerEventData& data);
  void HandleEnterAndExit(PointerEventData& data, GameObject* newEnter);
  void Raycast(PointerEventData& data);
  void ProcessKeyboard();

  Handle<GameObject> m_selected;
  bool m_selecting = false;
  std::map<int, std::unique_ptr<PointerEventData>> m_pointers;
  std::vector<RaycastResult> m_hits;
};

}  // namespace Engine::EventSystems
