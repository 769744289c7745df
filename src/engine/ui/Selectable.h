#pragma once
// The base of the interactive widgets: interactable or not, and a colour-tint transition that shows its
// state on its target graphic — normal, highlighted (pointer over it), pressed, selected, disabled — each
// colour times colorMultiplier. The tint is the target graphic's canvas renderer colour (the graphic's own
// colour stays), faded over fadeDuration seconds of unscaled time; becoming enabled or disabled shows the
// state at once. Pressing selects it. Main thread only.
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

class Graphic;

struct ColorBlock {
  Color normalColor = Color::White();
  Color highlightedColor = Color::FromBytes(245, 245, 245);
  Color pressedColor = Color::FromBytes(200, 200, 200);
  Color selectedColor = Color::FromBytes(245, 245, 245);
  Color disabledColor = Color::FromBytes(200, 200, 200, 128);
  float colorMultiplier = 1.0f;
  float fadeDuration = 0.1f;
  bool operator==(const ColorBlock&) const = default;
};

class Selectable : public Behaviour,
                   public EventSystems::IPointerEnterHandler,
                   public EventSystems::IPointerExitHandler,
                   public EventSystems::IPointerDownHandler,
                   public EventSystems::IPointerUpHandler,
                   public EventSystems::ISelectHandler,
                   public EventSystems::IDeselectHandler {
 public:
  enum class Transition { None = 0, ColorTint = 1 };
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

  const char* TypeName() const override { return "Selectable"; }

  bool interactable() const { return m_interactable; }
  void SetInteractable(bool value);
  // Interactable, enabled and active.
  bool IsInteractable() const;
  Transition transition = Transition::ColorTint;
  const ColorBlock& colors() const { return m_colors; }
  void SetColors(const ColorBlock& colors);
  Graphic* targetGraphic() const;
  void SetTargetGraphic(Graphic* graphic);
  SelectionState currentSelectionState() const;
  RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(GetTransform()); }
  void Select();

  void OnPointerEnter(EventSystems::PointerEventData& eventData) override;
  void OnPointerExit(EventSystems::PointerEventData& eventData) override;
  void OnPointerDown(EventSystems::PointerEventData& eventData) override;
  void OnPointerUp(EventSystems::PointerEventData& eventData) override;
  void OnSelect(EventSystems::BaseEventData& eventData) override;
  void OnDeselect(EventSystems::BaseEventData& eventData) override;
  void OnEnable() override { ApplyTransition(true); }
  void OnDisable() override;

 protected:
  Selectable() = default;
  void ApplyTransition(bool instant = false);

 private:
  bool m_interactable = true;
  ColorBlock m_colors;
  Handle<Graphic> m_targetGraphic;
  bool m_pointerInside = false;
  bool m_pointerDown = false;
  bool m_selected = false;
};

}  // namespace Engine::UI
