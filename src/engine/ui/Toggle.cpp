/*
 * Keeps a toggle's state, its check graphic and its group in step. Clicks, submits and both
 * setters end in Toggle::Set, which may refuse a change, stores the state, lets the group turn its
 * other toggles off, updates the graphic and then raises the event. The group works by calling
 * SetIsOn on its members, which leads back into Set, so it raises allowSwitchOff for that time.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

void Toggle::SetIsOn(bool on) {
  Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  Set(on, false);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = m_group.Get()) old->Unregister(this);
  m_group = Handle<ToggleGroup>(group);
  if (group != nullptr) {
    group->Register(this);
    // A toggle that joins while on wins over the one already on in the group.
    if (m_isOn && IsActiveAndEnabled()) group->NotifyToggleOn(this);
  }
}

void Toggle::Set(bool on, bool notify) {
  if (m_isOn == on) return;
  ToggleGroup* group = m_group.Get();
  // The group keeps its last toggle on unless it allows none.
  if (!on && group != nullptr && !group->allowSwitchOff && IsActiveAndEnabled()) {
    const auto active = group->ActiveToggles();
    if (active.size() == 1 && active.front() == this) return;
  }
  // Stored before anything is called, so listeners see the new state. When B replaces A, A's event
  // fires before B's, and it fires even if B was set without notification.
  m_isOn = on;
  if (on && group != nullptr && IsActiveAndEnabled()) group->NotifyToggleOn(this);
  ShowGraphic();
  if (notify) onValueChanged.Invoke(m_isOn);
}

void Toggle::ShowGraphic() {
  if (Graphic* check = graphic.Get()) check->SetEnabled(m_isOn);
}

void Toggle::OnPointerClick(EventSystems::PointerEventData& eventData) {
  if (eventData.button == EventSystems::PointerEventData::InputButton::Left && IsInteractable())
    SetIsOn(!m_isOn);
}

void Toggle::OnSubmit(EventSystems::BaseEventData&) {
  if (IsInteractable()) SetIsOn(!m_isOn);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  ShowGraphic();
}

bool ToggleGroup::AnyTogglesOn() const {
  return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (const auto& handle : m_toggles) {
    if (Toggle* toggle = handle.Get(); toggle && toggle->isOn() && toggle->IsActiveAndEnabled())
      on.push_back(toggle);
  }
  return on;
}

void ToggleGroup::SetAllTogglesOff() {
  const bool allowed = allowSwitchOff;
  allowSwitchOff = true;
  // Walks a copy, since a listener may add or remove toggles meanwhile; the handles are checked as
  // each one's turn comes.
  for (const auto& handle : std::vector<Handle<Toggle>>(m_toggles)) {
    if (Toggle* toggle = handle.Get()) toggle->SetIsOn(false);
  }
  allowSwitchOff = allowed;
}

void ToggleGroup::Register(Toggle* toggle) {
  // Handles of destroyed toggles are dropped whenever the list changes.
  std::erase_if(m_toggles, [](const Handle<Toggle>& h) { return !h; });
  m_toggles.push_back(Handle<Toggle>(toggle));
}

void ToggleGroup::Unregister(Toggle* toggle) {
  std::erase_if(m_toggles, [toggle](const Handle<Toggle>& h) { return !h || h.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
  const bool allowed = allowSwitchOff;
  allowSwitchOff = true;  // turning the others off must not be refused
  for (const auto& handle : std::vector<Handle<Toggle>>(m_toggles)) {
    Toggle* other = handle.Get();
    if (other != nullptr && other != toggle) other->SetIsOn(false);
  }
  allowSwitchOff = allowed;
}

}  // namespace Engine::UI
