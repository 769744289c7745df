#pragma once
// A slider: a value between minValue and maxValue (0 and 1 by default; a progress bar is a slider nobody
// drags). A value set outside the range is clamped to it, a NaN counts as the minimum, wholeNumbers rounds.
// The fill rectangle stretches from the start to the value and the handle sits at the value; pressing or
// dragging on the slider moves the value to the pointer, the arrow keys along its direction step it by a
// tenth. Main thread only.
#include "engine/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

class Slider : public Selectable,
               public EventSystems::IDragHandler,
               public EventSystems::IInitializePotentialDragHandler,
               public EventSystems::IMoveHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  const char* TypeName() const override { return "Slider"; }

  float GetValue() const { return m_value; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float normalizedValue() const;
  void SetNormalizedValue(float value);
  float minValue() const { return m_minValue; }
  float maxValue() const { return m_maxValue; }
  void SetMinValue(float value);
  void SetMaxValue(float value);
  bool wholeNumbers() const { return m_wholeNumbers; }
  void SetWholeNumbers(bool value);
  Direction direction = Direction::LeftToRight;
  Handle<RectTransform> fillRect;
  Handle<RectTransform> handleRect;
  Event<float> onValueChanged;

  void OnPointerDown(EventSystems::PointerEventData& eventData) override;
  void OnDrag(EventSystems::PointerEventData& eventData) override;
  void OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) override;
  void OnMove(EventSystems::AxisEventData& eventData) override;

 private:
  void Set(float value, bool notify);
  void UpdateVisuals();
  void MoveToPointer(glm::vec2 screenPoint);
  int Axis() const {
    return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
  }
  bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

  float m_value = 0.0f;
  float m_minValue = 0.0f;
  float m_maxValue = 1.0f;
  bool m_wholeNumbers = false;
};

}  // namespace Engine::UI
