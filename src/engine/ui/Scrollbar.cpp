/*
 * Turns pointer positions into a value from 0 to 1 and shows that value by moving the handle's
 * anchors. Both value setters end in Set, which clamps, snaps, redraws and then notifies. A press
 * on the handle stores where it was grabbed, and a press beside it moves the handle to the
 * pointer. Drags subtract the stored offset, so OnPointerDown has to run before OnDrag.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransformUtility.h"

namespace Engine::UI {

void Scrollbar::SetValue(float value) {
  Set(value, true);
}
void Scrollbar::SetValueWithoutNotify(float value) {
  Set(value, false);
}

void Scrollbar::SetSize(float size) {
  m_size = std::clamp(size, 0.0f, 1.0f);
  UpdateVisuals();
}

void Scrollbar::Set(float value, bool notify) {
  float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  // N steps leave N - 1 intervals: with 5 steps, 0.6 * 4 = 2.4 rounds to 2 and gives 0.5. A count
  // of 0 or 1 leaves the value continuous, which also avoids dividing by zero.
  if (numberOfSteps > 1) {
    const float steps = static_cast<float>(numberOfSteps - 1);
    clamped = std::round(clamped * steps) / steps;
  }
  const bool changed = clamped != m_value;
  m_value = clamped;
  UpdateVisuals();
  // Comes last, so a listener reads the new value and finds the handle already moved.
  if (changed && notify) onValueChanged.Invoke(m_value);
}

void Scrollbar::UpdateVisuals() {
  RectTransform* handle = handleRect.Get();
  if (handle == nullptr) return;
  const int axis = Axis();
  // The handle travels only the length it does not cover: value 0.5 with size 0.2 spans anchors
  // 0.4 to 0.6.
  const float start = (Reversed() ? 1.0f - m_value : m_value) * (1.0f - m_size);
  glm::vec2 min = handle->anchorMin();
  glm::vec2 max = handle->anchorMax();
  min[axis] = start;
  max[axis] = start + m_size;
  if (min != handle->anchorMin()) handle->SetAnchorMin(min);
  if (max != handle->anchorMax()) handle->SetAnchorMax(max);
}

void Scrollbar::MoveToPointer(glm::vec2 screenPoint) {
  RectTransform* handle = handleRect.Get();
  const auto* area = handle != nullptr ? dynamic_cast<const RectTransform*>(handle->GetParent()) : nullptr;
  if (area == nullptr) return;
  const auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(
      *area, screenPoint, RectTransformUtility::EventCameraOf(area));
  if (!local) return;
  const Rect r = area->rect();
  const int axis = Axis();
  const float free = r.size()[axis] * (1.0f - m_size);
  // A handle as long as the bar has nowhere to go; the value stays and the division below is
  // avoided.
  if (free <= 0.0f) return;
  // The handle's lower edge goes where the pointer is, less where the pointer grabbed it.
  const float handleStart =
      (*local)[axis] - m_grabOffset[axis] - r.min()[axis] - r.size()[axis] * m_size * 0.5f;
  const float t = std::clamp(handleStart / free, 0.0f, 1.0f);
  SetValue(Reversed() ? 1.0f - t : t);
}

void Scrollbar::OnPointerDown(EventSystems::PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  // Cleared on each press, so a press beside the handle centres it on the pointer.
  m_grabOffset = glm::vec2(0.0f);
  RectTransform* handle = handleRect.Get();
  if (!IsInteractable() || handle == nullptr) return;
  if (RectTransformUtility::RectangleContainsScreenPoint(*handle, eventData.position,
                                                         RectTransformUtility::EventCameraOf(handle))) {
    // Grabbed the handle: keep where on it.
    if (auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *handle, eventData.position, RectTransformUtility::EventCameraOf(handle)))
      m_grabOffset = *local - handle->rect().center();
  } else {
    MoveToPointer(eventData.position);
  }
}

void Scrollbar::OnBeginDrag(EventSystems::PointerEventData&) {}

void Scrollbar::OnDrag(EventSystems::PointerEventData& eventData) {
  if (IsInteractable() && eventData.button == EventSystems::PointerEventData::InputButton::Left)
    MoveToPointer(eventData.position);
}

void Scrollbar::OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) {
  eventData.useDragThreshold = false;
}

}  // namespace Engine::UI
