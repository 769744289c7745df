/*
 * Maps pointer positions and move events to a value between two limits and draws it through the
 * anchors of the fill and the handle. Changes to the value, the limits or the rounding all pass
 * through Set, which redraws and notifies only if the value really changed. The limits may be
 * given in either order: the signed range then makes the value fall towards the far end.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransformUtility.h"

namespace Engine::UI {

void Slider::SetValue(float value) {
  Set(value, true);
}

void Slider::SetValueWithoutNotify(float value) {
  Set(value, false);
}

// Equal limits give 0 instead of a division by zero. With limits 10 and 0, a value of 2 gives (2 -
// 10) / (0 - 10) = 0.8.
float Slider::normalizedValue() const {
  return m_maxValue == m_minValue ? 0.0f : (m_value - m_minValue) / (m_maxValue - m_minValue);
}

void Slider::SetNormalizedValue(float value) {
  SetValue(m_minValue + (m_maxValue - m_minValue) * value);
}

void Slider::SetMinValue(float value) {
  m_minValue = value;
  Set(m_value, true);
}

void Slider::SetMaxValue(float value) {
  m_maxValue = value;
  Set(m_value, true);
}

void Slider::SetWholeNumbers(bool value) {
  m_wholeNumbers = value;
  Set(m_value, true);
}

void Slider::Set(float value, bool notify) {
  const float low = std::min(m_minValue, m_maxValue);
  const float high = std::max(m_minValue, m_maxValue);
  float clamped = std::isnan(value) ? low : std::clamp(value, low, high);
  if (m_wholeNumbers) clamped = std::round(clamped);
  const bool changed = clamped != m_value;
  m_value = clamped;
  // Redrawn even if the value is the same, because a changed limit moves its normalized place.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(m_value);
}

void Slider::UpdateVisuals() {
  const int axis = Axis();
  const float t = normalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    glm::vec2 min = fill->anchorMin();
    glm::vec2 max = fill->anchorMax();
    // The fill grows from the starting end: at 0.25 it spans 0 to 0.25, or 0.75 to 1 when
    // reversed. Anchors on the other axis are kept.
    min[axis] = Reversed() ? 1.0f - t : 0.0f;
    max[axis] = Reversed() ? 1.0f : t;
    if (min != fill->anchorMin()) fill->SetAnchorMin(min);
    if (max != fill->anchorMax()) fill->SetAnchorMax(max);
  }
  if (RectTransform* handle = handleRect.Get()) {
    glm::vec2 min = handle->anchorMin();
    glm::vec2 max = handle->anchorMax();
    min[axis] = max[axis] = Reversed() ? 1.0f - t : t;
    if (min != handle->anchorMin()) handle->SetAnchorMin(min);
    if (max != handle->anchorMax()) handle->SetAnchorMax(max);
  }
}

void Slider::MoveToPointer(glm::vec2 screenPoint) {
  // The area the value spans: the handle's parent, else the fill's, else the slider itself.
  const Transform* area = GetTransform();
  if (RectTransform* handle = handleRect.Get(); handle && handle->GetParent())
    area = handle->GetParent();
  else if (RectTransform* fill = fillRect.Get(); fill && fill->GetParent())
    area = fill->GetParent();
  const auto* rect = dynamic_cast<const RectTransform*>(area);
  if (rect == nullptr) return;
  const auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(
      *rect, screenPoint, RectTransformUtility::EventCameraOf(rect));
  const Rect r = rect->rect();
  const int axis = Axis();
  if (!local || r.size()[axis] <= 0.0f) return;
  // On an area from -100 to 100, a pointer at 50 gives 150 / 200 = 0.75, or 0.25 when reversed.
  // Clamping lets a drag run past the ends.
  float t = std::clamp(((*local)[axis] - r.min()[axis]) / r.size()[axis], 0.0f, 1.0f);
  if (Reversed()) t = 1.0f - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(EventSystems::PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  if (IsInteractable() && eventData.button == EventSystems::PointerEventData::InputButton::Left)
    MoveToPointer(eventData.position);
}

void Slider::OnDrag(EventSystems::PointerEventData& eventData) {
  if (IsInteractable() && eventData.button == EventSystems::PointerEventData::InputButton::Left)
    MoveToPointer(eventData.position);
}

void Slider::OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) {
  eventData.useDragThreshold = false;  // the value follows the pointer from the first pixel
}

void Slider::OnMove(EventSystems::AxisEventData& eventData) {
  if (!IsInteractable()) return;
  // The signed range keeps the step pointing towards the maximum: with limits 10 and 0 it is -1,
  // so 5 goes to 4.
  const float step = m_wholeNumbers ? 1.0f : (m_maxValue - m_minValue) * 0.1f;
  const float along = eventData.moveVector[Axis()];
  // A move across the slider is left unused and the value untouched.
  if (along == 0.0f) return;
  SetValue(m_value + (Reversed() ? -along : along) * step);
  eventData.Use();
}

}  // namespace Engine::UI
