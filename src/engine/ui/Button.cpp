#include "engine/ui/Button.h"

namespace Engine::UI {

bool Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace Engine::UI
