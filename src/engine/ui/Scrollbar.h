#pragma once
// A scrollbar: a value between 0 and 1 and a handle `size` long (a fraction of the bar), placed at the
// value along the direction; dragging the handle moves the value with the pointer, a press beside the
// handle moves it there; numberOfSteps > 1 snaps the value to that many steps. Main thread only.
#include "engine/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

class Scrollbar : public Selectable,
                  public EventSystems::IBeginDragHandler,
                  public EventSystems::IDragHandler,
                  public EventSystems::IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  const char* TypeName() const override { return "Scrollbar"; }

  float value() const { return m_value; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float size() const { return m_size; }
  void SetSize(float size);
  int numberOfSteps = 0;
  Direction direction = Direction::LeftToRight;
  Handle<RectTransform> handleRect;
  Event<float> onValueChanged;

  void OnPointerDown(EventSystems::PointerEventData& eventData) override;
  void OnBeginDrag(EventSystems::PointerEventData& eventData) override;
  void OnDrag(EventSystems::PointerEventData& eventData) override;
  void OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) override;

 private:
  void Set(float value, bool notify);
  void UpdateVisuals();
  int Axis() const {
    return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
  }
  bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
  // The pointer's place along the bar's free length, 0..1, keeping the grab offset.
  void MoveToPointer(glm::vec2 screenPoint);

  float m_value = 0.0f;
  float m_size = 0.2f;
  glm::vec2 m_grabOffset{0.0f};
};

}  // namespace Engine::UI
