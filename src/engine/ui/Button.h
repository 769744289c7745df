#pragma once
// A button: a click on it (pointer up on the object that took the press) or a submit while it is selected
// invokes its click event. Handlers are delegates, so they can be removed one by one or all at once and
// replaced while the button lives (a prompt dialog reuses its buttons for every question). Click() is the
// same press for code (the platform layer, tests). Main thread only.
#include "engine/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

class Button : public Selectable,
               public EventSystems::IPointerClickHandler,
               public EventSystems::ISubmitHandler {
 public:
  const char* TypeName() const override { return "Button"; }

  // Invoked on every accepted press, listeners in the order added (a snapshot: a listener may replace the
  // listeners, the new ones are called from the next press on).
  Event<> onClick;

  // A press: invokes onClick when the button is interactable, active and enabled. True when it did.
  bool Click();

  void OnPointerClick(EventSystems::PointerEventData& eventData) override;
  void OnSubmit(EventSystems::BaseEventData& eventData) override;
};

}  // namespace Engine::UI
