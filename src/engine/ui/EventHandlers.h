#pragma once
// The events of the event system, one interface each. A component receives an event by implementing its
// interface; ExecuteEvents delivers it to every enabled component of an object that does, in component
// order. An exception escaping a handler is reported on the error channel, as for any engine callback, and
// delivery goes on. Main thread only.
#include "engine/Lifecycle.h"
#include "engine/ui/EventData.h"

namespace Engine::EventSystems {

class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};

// The arguments are names, not expressions: there is nothing to parenthesise.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define HARL_EVENT_HANDLER(Interface, Method, Data)      \
  class Interface : public virtual IEventSystemHandler { \
   public:                                               \
    virtual void Method(Data& eventData) = 0;            \
  };
// NOLINTEND(bugprone-macro-parentheses)

HARL_EVENT_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
HARL_EVENT_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
HARL_EVENT_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
HARL_EVENT_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
HARL_EVENT_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
HARL_EVENT_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
HARL_EVENT_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
HARL_EVENT_HANDLER(IDragHandler, OnDrag, PointerEventData)
HARL_EVENT_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
HARL_EVENT_HANDLER(IDropHandler, OnDrop, PointerEventData)
HARL_EVENT_HANDLER(IScrollHandler, OnScroll, PointerEventData)
HARL_EVENT_HANDLER(IMoveHandler, OnMove, AxisEventData)
HARL_EVENT_HANDLER(ISelectHandler, OnSelect, BaseEventData)
HARL_EVENT_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
HARL_EVENT_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
HARL_EVENT_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
HARL_EVENT_HANDLER(ICancelHandler, OnCancel, BaseEventData)

#undef HARL_EVENT_HANDLER

namespace ExecuteEvents {

// Calls `call(handler)` on each enabled, active component of `target` that implements Handler; true when
// there was one. Components are taken from a snapshot, so a handler may add or destroy components.
template <class Handler, class F>
bool Execute(GameObject* target, F&& call) {
  if (target == nullptr || !target->ActiveInHierarchy()) return false;
  bool handled = false;
  const std::vector<Component*> components = target->Components();
  for (Component* component : components) {
    auto* handler = dynamic_cast<Handler*>(component);
    auto* behaviour = dynamic_cast<Behaviour*>(component);
    if (handler == nullptr || !Handle<Component>(component) ||
        (behaviour && !behaviour->IsActiveAndEnabled()))
      continue;
    Lifecycle::Call(component, "event handler", [&] { call(*handler); });
    handled = true;
  }
  return handled;
}

template <class Handler>
bool CanHandle(GameObject* target) {
  if (target == nullptr || !target->ActiveInHierarchy()) return false;
  for (Component* component : target->Components()) {
    auto* behaviour = dynamic_cast<Behaviour*>(component);
    if (dynamic_cast<Handler*>(component) != nullptr && (!behaviour || behaviour->IsActiveAndEnabled()))
      return true;
  }
  return false;
}

// The object itself or its nearest ancestor with a Handler; null if none.
template <class Handler>
GameObject* GetEventHandler(GameObject* root) {
  for (Transform* t = root ? root->GetTransform() : nullptr; t != nullptr; t = t->GetParent()) {
    if (CanHandle<Handler>(t->GetGameObject())) return t->GetGameObject();
  }
  return nullptr;
}

// Delivers to GetEventHandler<Handler>(root); returns the object that handled it, or null.
template <class Handler, class F>
GameObject* ExecuteHierarchy(GameObject* root, F&& call) {
  GameObject* target = GetEventHandler<Handler>(root);
  if (target != nullptr) Execute<Handler>(target, call);
  return target;
}

}  // namespace ExecuteEvents

}  // namespace Engine::EventSystems
