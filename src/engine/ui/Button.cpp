/*
 * Turns left pointer clicks and submits into one press, which Click() refuses while the button is
 * not interactable.
 */
#include "engine/ui/Button.h"

namespace Engine::UI {

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

void Button::OnPointerClick(EventSystems::PointerEventData& eventData) {
  if (eventData.button == EventSystems::PointerEventData::InputButton::Left) Click();
}

void Button::OnSubmit(EventSystems::BaseEventData&) {
  Click();
}

}  // namespace Engine::UI
