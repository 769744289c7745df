#pragma once
// A button: a press invokes its click event. Handlers are delegates, so they can be removed one by one or
// all at once and replaced while the button lives (a prompt dialog reuses its buttons for every question).
// Until input reaches UI elements, Click() is the press: the platform layer, the scripts and tests call it.
// Main thread only.
#include "engine/Component.h"
#include "engine/Event.h"

namespace Engine::UI {

class Button : public Behaviour {
 public:
  const char* TypeName() const override { return "Button"; }

  // Invoked on every accepted press, listeners in the order added (a snapshot: a listener may replace the
  // listeners, the new ones are called from the next press on).
  Event<> onClick;

  // A button that is not interactable ignores presses.
  bool interactable = true;

  // A press: invokes onClick when the button is interactable and active and enabled. True when it did.
  bool Click();
};

}  // namespace Engine::UI
