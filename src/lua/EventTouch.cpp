#include "lua/EventTouch.h"

#include "binding/Convert.h"

namespace HarlGame::Core {

namespace Events = Engine::EventSystems;

void EventTouch::Forward(const char* tag, Events::PointerEventData& eventData) {
  if (onTouch) onTouch.Call(std::string(tag), &eventData);
}

void EventTouch::OnPointerClick(Events::PointerEventData& eventData) {
  Forward("click", eventData);
}
void EventTouch::OnPointerDown(Events::PointerEventData& eventData) {
  Forward("began", eventData);
}
void EventTouch::OnPointerUp(Events::PointerEventData& eventData) {
  Forward("ended", eventData);
}
void EventTouch::OnPointerExit(Events::PointerEventData& eventData) {
  Forward("cancelled", eventData);
}

void EventTouch::OnMove(Events::AxisEventData& eventData) {
  if (onTouch) onTouch.Call(std::string("moved"), &eventData);
}

void EventTouch::OnDestroy() {
  Behaviour::OnDestroy();
  onTouch = Binding::LuaFunction();
}

void EventDrag::OnBeginDrag(Events::PointerEventData& eventData) {
  Forward("BeginDrag", eventData);
}
void EventDrag::OnDrag(Events::PointerEventData& eventData) {
  Forward("Drag", eventData);
}
void EventDrag::OnEndDrag(Events::PointerEventData& eventData) {
  Forward("EndDrag", eventData);
}
void EventDrag::OnDrop(Events::PointerEventData& eventData) {
  Forward("Drog", eventData);
}

}  // namespace HarlGame::Core
