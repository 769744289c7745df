/*
 * Bridges the event system's handler interfaces to a list of callbacks that can be edited while
 * the program runs. Each handler override passes its event type and its data to one private
 * function, which picks the matching entries from the public list and calls them. The list is the
 * only state and is read afresh at each event, so an entry added between two events already counts
 * for the second.
 */
#pragma once
// A component that receives every event of the event system and invokes, for each, the callbacks of the
// entries registered for that event type, in entry order. Main thread only.
#include <vector>

#include "engine/Event.h"
#include "engine/ui/EventHandlers.h"

namespace Engine::EventSystems {

// The values are written out, so a type added in the middle does not renumber the others. They do
// not follow the order in which events arrive: Drag is 5 while BeginDrag is 13.
enum class EventTriggerType {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};

// Implements the handler interfaces whatever the list holds, so the object has, for instance, a
// drag handler even when no entry asks for Drag.
class EventTrigger final : public Behaviour,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IInitializePotentialDragHandler,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler,
                           public IDropHandler,
                           public IScrollHandler,
                           public IUpdateSelectedHandler,
                           public ISelectHandler,
                           public IDeselectHandler,
                           public IMoveHandler,
                           public ISubmitHandler,
                           public ICancelHandler {
 public:
  using TriggerEvent = Event<BaseEventData*>;
  // Several entries may share one eventID and all of them are called. An entry left at its default
  // answers to clicks.
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    TriggerEvent callback;
  };

  const char* TypeName() const override { return "EventTrigger"; }
  std::vector<Entry> triggers;

  // The data goes on as its base type, so a callback that needs the pointer's fields has to cast
  // the pointer it gets back to PointerEventData.
  void OnPointerEnter(PointerEventData& e) override { Invoke(EventTriggerType::PointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Invoke(EventTriggerType::PointerExit, e); }
  void OnPointerDown(PointerEventData& e) override { Invoke(EventTriggerType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Invoke(EventTriggerType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Invoke(EventTriggerType::PointerClick, e); }
  void OnInitializePotentialDrag(PointerEventData& e) override {
    Invoke(EventTriggerType::InitializePotentialDrag, e);
  }
  void OnBeginDrag(PointerEventData& e) override { Invoke(EventTriggerType::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Invoke(EventTriggerType::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Invoke(EventTriggerType::EndDrag, e); }
  void OnDrop(PointerEventData& e) override { Invoke(EventTriggerType::Drop, e); }
  void OnScroll(PointerEventData& e) override { Invoke(EventTriggerType::Scroll, e); }
  void OnUpdateSelected(BaseEventData& e) override { Invoke(EventTriggerType::UpdateSelected, e); }
  void OnSelect(BaseEventData& e) override { Invoke(EventTriggerType::Select, e); }
  void OnDeselect(BaseEventData& e) override { Invoke(EventTriggerType::Deselect, e); }
  void OnMove(AxisEventData& e) override { Invoke(EventTriggerType::Move, e); }
  void OnSubmit(BaseEventData& e) override { Invoke(EventTriggerType::Submit, e); }
  void OnCancel(BaseEventData& e) override { Invoke(EventTriggerType::Cancel, e); }

 private:
  friend class Object;
  EventTrigger() = default;
  // With the entries click A, drag B, click C, a click collects A and C. If A then removes C's
  // entry, C still runs for this event; a click entry that A adds waits for the next click.
  void Invoke(EventTriggerType type, BaseEventData& data) {
    // A snapshot: a callback may change the entries.
    std::vector<TriggerEvent> matching;
    for (const Entry& entry : triggers) {
      if (entry.eventID == type) matching.push_back(entry.callback);
    }
    // The callbacks share the caller's event object, so a change one of them makes to it is seen
    // by the later ones and by the caller.
    for (const TriggerEvent& callback : matching) callback.Invoke(&data);
  }
};

}  // namespace Engine::EventSystems
