#pragma once
// UI components that forward the event system's events to one Lua function, `onTouch(tag, eventData)`:
//   EventTouch   pointer click "click", down "began", up "ended", exit "cancelled", navigation move "moved";
//   EventDrag    all of those, and begin drag "BeginDrag", drag "Drag", end drag "EndDrag", drop "Drog".
// eventData is the pointer data (the navigation-axis data for a move), valid during the call. Nothing is
// called while onTouch is unset. An error in the function leaves that call; the engine reports it and the
// next event calls again. Destroyed, the component drops onTouch (the function lives on in Lua while
// referenced). Main thread only.
#include "binding/Ref.h"
#include "engine/Component.h"
#include "engine/ui/EventHandlers.h"

namespace HarlGame::Core {

class EventTouch : public Engine::Behaviour,
                   public Engine::EventSystems::IPointerClickHandler,
                   public Engine::EventSystems::IPointerDownHandler,
                   public Engine::EventSystems::IPointerUpHandler,
                   public Engine::EventSystems::IPointerExitHandler,
                   public Engine::EventSystems::IMoveHandler {
 public:
  const char* TypeName() const override { return "EventTouch"; }

  Binding::LuaFunction onTouch;

  void OnPointerClick(Engine::EventSystems::PointerEventData& eventData) override;
  void OnPointerDown(Engine::EventSystems::PointerEventData& eventData) override;
  void OnPointerUp(Engine::EventSystems::PointerEventData& eventData) override;
  void OnPointerExit(Engine::EventSystems::PointerEventData& eventData) override;
  void OnMove(Engine::EventSystems::AxisEventData& eventData) override;
  void OnDestroy() override;

 protected:
  friend class Engine::Object;
  EventTouch() = default;
  void Forward(const char* tag, Engine::EventSystems::PointerEventData& eventData);
};

class EventDrag final : public EventTouch,
                        public Engine::EventSystems::IBeginDragHandler,
                        public Engine::EventSystems::IDragHandler,
                        public Engine::EventSystems::IEndDragHandler,
                        public Engine::EventSystems::IDropHandler {
 public:
  const char* TypeName() const override { return "EventDrag"; }

  void OnBeginDrag(Engine::EventSystems::PointerEventData& eventData) override;
  void OnDrag(Engine::EventSystems::PointerEventData& eventData) override;
  void OnEndDrag(Engine::EventSystems::PointerEventData& eventData) override;
  void OnDrop(Engine::EventSystems::PointerEventData& eventData) override;

 private:
  friend class Engine::Object;
  EventDrag() = default;
};

}  // namespace HarlGame::Core
