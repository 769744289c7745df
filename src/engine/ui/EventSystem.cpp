/*
 * Turns touches, mouse and keys into handler calls on game objects. Process takes either the
 * touches or the mouse, raycasts for each pointer, and passes its data through press, drag and
 * release in that order; the keyboard comes last and goes to the selected object. Each pointer's
 * PointerEventData outlives the call, so press position, click count, drag target and hovered
 * objects carry over from one call to the next. Handlers run in the middle of these steps and may
 * change the selection or the data, which is why the order of the assignments around them matters.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/GraphicRaycaster.h"

namespace Engine::EventSystems {

namespace {

// Two presses of the same object within this many seconds count as one more click.
constexpr float kMultiClickSeconds = 0.3f;

// Event systems in the order they were enabled; current() searches from the back.
std::vector<Handle<EventSystem>>& Systems() {
  static std::vector<Handle<EventSystem>> systems;
  return systems;
}

// The nearest of `a` and its ancestors that `b` counts as its parent, or null when either object
// is missing. Null makes the walks in HandleEnterAndExit go all the way up to the root.
Transform* CommonRoot(GameObject* a, GameObject* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  for (Transform* t = a->GetTransform(); t != nullptr; t = t->GetParent()) {
    if (b->GetTransform()->IsChildOf(t)) return t;
  }
  return nullptr;
}

}  // namespace

GameObject* BaseEventData::selectedObject() const {
  return m_system ? m_system->currentSelectedGameObject() : nullptr;
}

void BaseEventData::SetSelectedObject(GameObject* object) {
  if (m_system) m_system->SetSelectedGameObject(object);
}

// The system enabled last wins; when it is disabled, the one enabled before it takes over again.
EventSystem* EventSystem::current() {
  auto& systems = Systems();
  for (auto it = systems.rbegin(); it != systems.rend(); ++it) {
    if (EventSystem* system = it->Get(); system && system->IsActiveAndEnabled()) return system;
  }
  return nullptr;
}

void EventSystem::OnEnable() {
  std::erase_if(Systems(), [](const Handle<EventSystem>& h) { return !h; });
  Systems().push_back(Handle<EventSystem>(this));
  // An existing selection survives disabling and enabling; the first object is chosen only when
  // nothing is selected.
  if (!m_selected && firstSelectedGameObject) SetSelectedGameObject(firstSelectedGameObject.Get());
}

void EventSystem::OnDisable() {
  std::erase_if(Systems(), [this](const Handle<EventSystem>& h) { return !h || h.Get() == this; });
}

void EventSystem::SetSelectedGameObject(GameObject* selected) {
  // While a change is under way, a handler's own attempt to select something is ignored, which
  // keeps OnDeselect and OnSelect from recursing.
  if (m_selecting || m_selected.Get() == selected) return;
  m_selecting = true;
  BaseEventData data(this);
  ExecuteEvents::Execute<IDeselectHandler>(m_selected.Get(),
                                           [&](IDeselectHandler& h) { h.OnDeselect(data); });
  // Set between the two calls, so OnDeselect handlers still find the old object selected and
  // OnSelect handlers find the new one.
  m_selected = Handle<GameObject>(selected);
  ExecuteEvents::Execute<ISelectHandler>(selected, [&](ISelectHandler& h) { h.OnSelect(data); });
  m_selecting = false;
}

void EventSystem::RaycastAll(const PointerEventData& pointer, std::vector<RaycastResult>& results) const {
  results.clear();
  for (const UI::GraphicRaycaster* raycaster : UI::GraphicRaycaster::All()) {
    raycaster->Raycast(pointer.position, results);
  }
  // Canvas order outranks depth, and depth outranks distance: a hit with order 1 and depth 0 comes
  // before one with order 0 and depth 9. Full ties keep the order in which the raycasters added
  // them.
  std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.distance < b.distance;
  });
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  const auto it = m_pointers.find(pointerId);
  return it != m_pointers.end() && it->second->pointerEnter;
}

// Makes the data on a pointer's first use. Later calls clear only the used flag, because the
// callers need the stored position to work out the delta.
PointerEventData& EventSystem::Pointer(int id) {
  auto& slot = m_pointers[id];
  if (!slot) {
    slot = std::make_unique<PointerEventData>(this);
    slot->pointerId = id;
  }
  slot->Reset();
  return *slot;
}

void EventSystem::Raycast(PointerEventData& data) {
  RaycastAll(data, m_hits);
  data.pointerCurrentRaycast = m_hits.empty() ? RaycastResult{} : m_hits.front();
}

void EventSystem::Process() {
  // While there is a touch the mouse is not processed at all.
  if (Input::touchCount() > 0) {
    ProcessTouches();
  } else {
    ProcessMouse();
  }
  ProcessKeyboard();
}

void EventSystem::ProcessTouches() {
  for (const Touch& touch : Input::touches()) {
    PointerEventData& data = Pointer(touch.fingerId);
    const bool began = touch.phase == TouchPhase::Began;
    // A finger id can come back with data from an earlier touch, so a new touch starts with no
    // movement instead of a jump from the old position.
    data.delta = began ? glm::vec2(0.0f) : touch.position - data.position;
    data.position = touch.position;
    data.button = PointerEventData::InputButton::Left;
    data.scrollDelta = glm::vec2(0.0f);
    Raycast(data);
    const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    // A lifted finger hovers over nothing, so its release also sends the exits; the mouse stays
    // where it is and keeps its hover.
    ProcessPointer(data, began, released, true);
  }
}

void EventSystem::ProcessMouse() {
  const glm::vec2 position = Input::mousePosition();
  for (int button = 0; button < 3; ++button) {
    // Buttons 0, 1 and 2 use the ids -1, -2 and -3, so each has its own press and drag state.
    PointerEventData& data = Pointer(-1 - button);
    data.delta = position - data.position;
    data.position = position;
    data.button = static_cast<PointerEventData::InputButton>(button);
    // Only one button carries the wheel, otherwise a single scroll would be delivered three times.
    data.scrollDelta = button == 0 ? Input::mouseScrollDelta() : glm::vec2(0.0f);
    Raycast(data);
    const bool pressed = Input::GetMouseButtonDown(button);
    const bool released = Input::GetMouseButtonUp(button);
    // Only the left button hovers.
    if (button == 0) HandleEnterAndExit(data, data.pointerCurrentRaycast.gameObject.Get());
    ProcessPointer(data, pressed, released, false);
  }
}

// A press and release seen in the same call still give a down followed by an up. Drag handling is
// skipped on release, so movement that arrives together with it sends no OnDrag.
void EventSystem::ProcessPointer(PointerEventData& data, bool pressed, bool released, bool leavesOnRelease) {
  GameObject* over = data.pointerCurrentRaycast.gameObject.Get();
  if (pressed) ProcessPress(data, over);
  if (!released) ProcessDrag(data);
  if (data.IsScrolling()) {
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(over, [&](IScrollHandler& h) { h.OnScroll(data); });
  }
  if (released) ProcessRelease(data, over, leavesOnRelease);
}

void EventSystem::ProcessPress(PointerEventData& data, GameObject* over) {
  data.eligibleForClick = true;
  // With no delta, the ProcessDrag that follows in the same call does not take the move to the
  // press point for a drag.
  data.delta = glm::vec2(0.0f);
  data.dragging = false;
  // Reset before OnInitializePotentialDrag below, so a handler there can switch the threshold off
  // for this one press.
  data.useDragThreshold = true;
  data.pressPosition = data.position;
  data.pointerPressRaycast = data.pointerCurrentRaycast;
  // Pressing elsewhere than the selection deselects it.
  if (ExecuteEvents::GetEventHandler<ISelectHandler>(over) != currentSelectedGameObject())
    SetSelectedGameObject(nullptr);
  // A touch gets its enter events here, as ProcessTouches does not hover by itself.
  HandleEnterAndExit(data, over);

  GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
      over, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
  // With no down handler in the hierarchy, the nearest click handler takes the press, so an object
  // that handles only clicks still gets them.
  if (pressed == nullptr) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
  const float now = Time::unscaledTime();
  // The gap is measured from the previous press, not the first: presses at 1.0, 1.2 and 1.4
  // seconds count 1, 2, 3. This relies on lastPress, which the release leaves in place.
  if (pressed != nullptr && pressed == data.lastPress.Get() && now - data.clickTime < kMultiClickSeconds) {
    ++data.clickCount;
  } else {
    data.clickCount = 1;
  }
  data.clickTime = now;
  data.pointerPress = Handle<GameObject>(pressed);
  data.lastPress = Handle<GameObject>(pressed);
  data.rawPointerPress = Handle<GameObject>(over);
  // The drag target is looked up separately and may be an ancestor of the pressed object, such as
  // a draggable panel around a button.
  data.pointerDrag = Handle<GameObject>(ExecuteEvents::GetEventHandler<IDragHandler>(over));
  ExecuteEvents::Execute<IInitializePotentialDragHandler>(
      data.pointerDrag.Get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void EventSystem::ProcessDrag(PointerEventData& data) {
  GameObject* drag = data.pointerDrag.Get();
  if (drag == nullptr || !data.IsPointerMoving()) return;
  if (!data.dragging) {
    const glm::vec2 moved = data.position - data.pressPosition;
    const float threshold = static_cast<float>(pixelDragThreshold);
    // Compares squares to avoid a root. The drag starts on reaching the threshold: with 10 pixels,
    // a move of (6, 8) gives 100 against 100 and begins. Once dragging is set, later moves skip
    // this test.
    if (data.useDragThreshold && glm::dot(moved, moved) < threshold * threshold) return;
    ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    data.dragging = true;
  }
  // A drag takes the press away: the pressed object gets its up now and no click.
  if (data.pointerPress && data.pointerPress.Get() != drag) {
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.Get(),
                                              [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
  }
  ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

// Sends up, click, drop and end of drag in that order. The drop goes to what lies under the
// pointer and comes while pointerDrag is still set, so its handler can read what was dragged. The
// press fields are already cleared when OnEndDrag runs.
void EventSystem::ProcessRelease(PointerEventData& data, GameObject* over, bool leavesOnRelease) {
  GameObject* pressed = data.pointerPress.Get();
  ExecuteEvents::Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
  // The click handler is looked up again from the release point, so pressing one child of a button
  // and releasing over another still clicks, while sliding off the button does not.
  if (pressed != nullptr && data.eligibleForClick &&
      pressed == ExecuteEvents::GetEventHandler<IPointerClickHandler>(over)) {
    ExecuteEvents::Execute<IPointerClickHandler>(pressed,
                                                 [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
  }
  if (data.pointerDrag && data.dragging) {
    ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(data); });
  }
  data.eligibleForClick = false;
  data.pointerPress = nullptr;
  data.rawPointerPress = nullptr;
  if (data.pointerDrag && data.dragging) {
    ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(),
                                            [&](IEndDragHandler& h) { h.OnEndDrag(data); });
  }
  data.dragging = false;
  data.pointerDrag = nullptr;
  if (leavesOnRelease) HandleEnterAndExit(data, nullptr);
}

// Sends exits and enters for a move between two objects, ancestors included. Moving from C in
// A/B/C to D in A/D exits C and B and then enters D; A holds both and hears nothing.
void EventSystem::HandleEnterAndExit(PointerEventData& data, GameObject* newEnter) {
  GameObject* oldEnter = data.pointerEnter.Get();
  if (newEnter == nullptr || oldEnter == nullptr) {
    // With no old object to walk up from, or no new one to stop at, everything recorded as hovered
    // gets its exit. The loop runs over a copy, so a handler that changes data.hovered does not
    // disturb it.
    const std::vector<Handle<GameObject>> hovered = data.hovered;
    for (const auto& object : hovered) {
      ExecuteEvents::Execute<IPointerExitHandler>(object.Get(),
                                                  [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
    data.hovered.clear();
    if (newEnter == nullptr) {
      data.pointerEnter = nullptr;
      return;
    }
  }
  if (oldEnter == newEnter && oldEnter != nullptr) return;
  Transform* common = CommonRoot(oldEnter, newEnter);
  if (oldEnter != nullptr) {
    for (Transform* t = oldEnter->GetTransform(); t != nullptr && t != common; t = t->GetParent()) {
      ExecuteEvents::Execute<IPointerExitHandler>(t->GetGameObject(),
                                                  [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
      std::erase(data.hovered, Handle<GameObject>(t->GetGameObject()));
    }
  }
  // Changed after the exits and before the enters, so exit handlers still see the old object and
  // enter handlers the new one.
  data.pointerEnter = Handle<GameObject>(newEnter);
  for (Transform* t = newEnter->GetTransform(); t != nullptr && t != common; t = t->GetParent()) {
    ExecuteEvents::Execute<IPointerEnterHandler>(t->GetGameObject(),
                                                 [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    data.hovered.push_back(Handle<GameObject>(t->GetGameObject()));
  }
}

// Without a selection no key event is sent. OnUpdateSelected comes first, and a handler that calls
// Use() on its data holds back move, submit and cancel for this call, as a text field needs when
// it takes the arrow keys itself.
void EventSystem::ProcessKeyboard() {
  GameObject* selected = currentSelectedGameObject();
  if (selected == nullptr) return;
  BaseEventData data(this);
  ExecuteEvents::Execute<IUpdateSelectedHandler>(
      selected, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
  if (!sendNavigationEvents || data.used()) return;
  struct Arrow {
    KeyCode key;
    MoveDirection direction;
    glm::vec2 vector;
  };
  static constexpr Arrow kArrows[] = {{KeyCode::LeftArrow, MoveDirection::Left, {-1, 0}},
                                      {KeyCode::UpArrow, MoveDirection::Up, {0, 1}},
                                      {KeyCode::RightArrow, MoveDirection::Right, {1, 0}},
                                      {KeyCode::DownArrow, MoveDirection::Down, {0, -1}}};
  for (const Arrow& arrow : kArrows) {
    if (!Input::GetKeyDown(arrow.key)) continue;
    // Each arrow gets fresh data, so two arrows pressed together send two separate moves.
    AxisEventData axis(this);
    axis.moveDir = arrow.direction;
    axis.moveVector = arrow.vector;
    // The selection is read again for every event because OnMove may change it; a Return pressed
    // in the same frame then submits the newly selected object.
    ExecuteEvents::Execute<IMoveHandler>(currentSelectedGameObject(),
                                         [&](IMoveHandler& h) { h.OnMove(axis); });
  }
  if (Input::GetKeyDown(KeyCode::Return)) {
    ExecuteEvents::Execute<ISubmitHandler>(currentSelectedGameObject(),
                                           [&](ISubmitHandler& h) { h.OnSubmit(data); });
  }
  if (Input::GetKeyDown(KeyCode::Escape)) {
    ExecuteEvents::Execute<ICancelHandler>(currentSelectedGameObject(),
                                           [&](ICancelHandler& h) { h.OnCancel(data); });
  }
}

}  // namespace Engine::EventSystems
