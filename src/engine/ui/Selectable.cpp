/*
 * Keeps three flags (pointer inside, pointer down, selected) from the pointer and selection
 * events, and shows the state they add up to as a tint. The state is not stored:
 * currentSelectionState derives it whenever ApplyTransition runs. Code that changes a flag, the
 * colours or the target therefore has to call ApplyTransition afterwards, or the old tint stays on
 * screen.
 */
#include "engine/ui/Selectable.h"

#include "engine/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

void Selectable::SetInteractable(bool value) {
  m_interactable = value;
  ApplyTransition();
}

bool Selectable::IsInteractable() const {
  return m_interactable && IsActiveAndEnabled();
}

void Selectable::SetColors(const ColorBlock& colors) {
  m_colors = colors;
  ApplyTransition();
}

// Without an explicit target, the Graphic on the same game object is looked up at each call and
// not remembered; the result can be null.
Graphic* Selectable::targetGraphic() const {
  if (m_targetGraphic) return m_targetGraphic.Get();
  return GetGameObject() != nullptr ? GetGameObject()->GetComponent<Graphic>() : nullptr;
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
  m_targetGraphic = Handle<Graphic>(graphic);
  ApplyTransition();
}

// The order of the tests is the priority. A press counts only while the pointer is still inside,
// so dragging off a held, selected widget shows Selected, and coming back shows Pressed again.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (m_pointerDown && m_pointerInside) return SelectionState::Pressed;
  if (m_selected) return SelectionState::Selected;
  if (m_pointerInside) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::ApplyTransition(bool instant) {
  Graphic* graphic = targetGraphic();
  if (transition != Transition::ColorTint || graphic == nullptr) return;
  // No canvas renderer is made for an object on its way out.
  if (graphic->GetGameObject()->IsDestroyPending()) return;
  const Color* tint = &m_colors.normalColor;
  switch (currentSelectionState()) {
    case SelectionState::Normal:
      break;
    case SelectionState::Highlighted:
      tint = &m_colors.highlightedColor;
      break;
    case SelectionState::Pressed:
      tint = &m_colors.pressedColor;
      break;
    case SelectionState::Selected:
      tint = &m_colors.selectedColor;
      break;
    case SelectionState::Disabled:
      tint = &m_colors.disabledColor;
      break;
  }
  // The multiplier scales alpha as well: 0.5 turns the default disabled alpha of 128 into 64.
  const float k = m_colors.colorMultiplier;
  graphic->CrossFadeColor({tint->r * k, tint->g * k, tint->b * k, tint->a * k},
                          instant ? 0.0f : m_colors.fadeDuration, true, true);
}

void Selectable::Select() {
  if (auto* system = EventSystems::EventSystem::current(); system && !system->alreadySelecting())
    system->SetSelectedGameObject(GetGameObject());
}

void Selectable::OnPointerEnter(EventSystems::PointerEventData&) {
  m_pointerInside = true;
  ApplyTransition();
}

void Selectable::OnPointerExit(EventSystems::PointerEventData&) {
  m_pointerInside = false;
  ApplyTransition();
}

void Selectable::OnPointerDown(EventSystems::PointerEventData& eventData) {
  if (eventData.button != EventSystems::PointerEventData::InputButton::Left) return;
  // Only selection depends on being interactable; the press is recorded either way, and the tint
  // stays Disabled meanwhile.
  if (IsInteractable()) Select();
  m_pointerDown = true;
  ApplyTransition();
}

// Clears the press even when not interactable, so a widget disabled in mid-press does not come
// back looking pressed.
void Selectable::OnPointerUp(EventSystems::PointerEventData& eventData) {
  if (eventData.button != EventSystems::PointerEventData::InputButton::Left) return;
  m_pointerDown = false;
  ApplyTransition();
}

void Selectable::OnSelect(EventSystems::BaseEventData&) {
  m_selected = true;
  ApplyTransition();
}

void Selectable::OnDeselect(EventSystems::BaseEventData&) {
  m_selected = false;
  ApplyTransition();
}

void Selectable::OnDisable() {
  // Forgotten here so that OnEnable does not show a hover, press or selection from before.
  m_pointerInside = m_pointerDown = m_selected = false;
  // Without a canvas renderer no tint was shown; none is made while objects are torn down.
  const Graphic* graphic = targetGraphic();
  if (graphic != nullptr && graphic->FindCanvasRenderer() != nullptr) ApplyTransition(true);
}

}  // namespace Engine::UI
