#pragma once
// A toggle: a click or submit flips isOn and shows its check graphic while on; the value-changed event
// reports the new state. In a toggle group at most one toggle is on: turning one on turns the others off,
// and the last one cannot be turned off unless the group allows it. Main thread only.
#include <vector>

#include "engine/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

class ToggleGroup;

class Toggle : public Selectable,
               public EventSystems::IPointerClickHandler,
               public EventSystems::ISubmitHandler {
 public:
  const char* TypeName() const override { return "Toggle"; }

  bool isOn() const { return m_isOn; }
  void SetIsOn(bool on);
  // Sets the state without the value-changed event.
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return m_group.Get(); }
  void SetGroup(ToggleGroup* group);
  // The graphic shown while on (the check mark).
  Handle<Graphic> graphic;
  Event<bool> onValueChanged;

  void OnPointerClick(EventSystems::PointerEventData& eventData) override;
  void OnSubmit(EventSystems::BaseEventData& eventData) override;
  void OnEnable() override;

 private:
  void Set(bool on, bool notify);
  void ShowGraphic();
  bool m_isOn = true;
  Handle<ToggleGroup> m_group;
};

class ToggleGroup final : public Behaviour {
 public:
  const char* TypeName() const override { return "ToggleGroup"; }
  bool allowSwitchOff = false;

  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff();

 private:
  friend class Toggle;
  friend class Object;
  ToggleGroup() = default;
  void Register(Toggle* toggle);
  void Unregister(Toggle* toggle);
  void NotifyToggleOn(Toggle* toggle);
  std::vector<Handle<Toggle>> m_toggles;
};

}  // namespace Engine::UI
