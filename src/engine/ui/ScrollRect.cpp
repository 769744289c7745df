/*
 * Scrolls a content rectangle inside a view by drag, wheel, scrollbar or code, and lets it coast
 * or spring back. Input handlers move the content's anchored position; the late update then
 * applies inertia or the spring, measures the drag speed and reports changes. All limits come from
 * CalculateOffset, which compares the content's bounds with the view's, both in the view's space.
 * The position remembered by Report at the end of one frame is what the next frame's drag speed is
 * measured from.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Time.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Scrollbar.h"

namespace Engine::UI {

namespace {

bool Left(const EventSystems::PointerEventData& e) {
  return e.button == EventSystems::PointerEventData::InputButton::Left;
}

// How far a drag `overStretching` past the edge shows for a view of `viewSize`: less and less.
float RubberDelta(float overStretching, float viewSize) {
  // The result approaches viewSize but never reaches it, and keeps the sign of the input. For a
  // view of 200, a stretch of 100 shows as about 43.
  return (1.0f - 1.0f / (std::abs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
         (overStretching < 0.0f ? -1.0f : 1.0f);
}

// A critically damped spring towards `target`, reaching it in about `smoothTime`.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (speed + omega * change) * deltaTime;
  speed = (speed - omega * temp) * exp;
  float result = target + (change + temp) * exp;
  // True when the step has reached or crossed the target; it then stops there with speed 0 instead
  // of swinging past. The division needs a deltaTime above 0, which OnLateUpdate checks before it
  // calls.
  if ((target - current > 0.0f) == (result > target)) {
    result = target;
    speed = (result - target) / deltaTime;
  }
  return result;
}

}  // namespace

Scrollbar* ScrollRect::horizontalScrollbar() const {
  return m_horizontalScrollbar.Get();
}
Scrollbar* ScrollRect::verticalScrollbar() const {
  return m_verticalScrollbar.Get();
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* scrollbar) {
  m_horizontalScrollbar = Handle<Scrollbar>(scrollbar);
  if (scrollbar != nullptr) {
    // The listener holds a handle instead of `this`, so a scrollbar that outlives this object
    // finds null and does nothing.
    scrollbar->onValueChanged.AddListener(
        Delegate<void(float)>::Unique([handle = Handle<ScrollRect>(this)](float v) {
          if (ScrollRect* self = handle.Get()) self->SetNormalized(0, v);
        }));
  }
  UpdateScrollbars();
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* scrollbar) {
  m_verticalScrollbar = Handle<Scrollbar>(scrollbar);
  if (scrollbar != nullptr) {
    scrollbar->onValueChanged.AddListener(
        Delegate<void(float)>::Unique([handle = Handle<ScrollRect>(this)](float v) {
          if (ScrollRect* self = handle.Get()) self->SetNormalized(1, v);
        }));
  }
  UpdateScrollbars();
}

// Without a viewport the object's own rectangle is the view. The result is null when that
// transform is no RectTransform.
RectTransform* ScrollRect::ViewRect() const {
  if (RectTransform* view = viewport.Get()) return view;
  return dynamic_cast<RectTransform*>(GetTransform());
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  const Rect r = ViewRect()->rect();
  return {r.min(), r.max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
  const RectTransform* view = ViewRect();
  const RectTransform* c = content.Get();
  if (view == nullptr || c == nullptr) return {};
  glm::vec2 lo(std::numeric_limits<float>::max());
  glm::vec2 hi(std::numeric_limits<float>::lowest());
  // All four corners are taken through world space into the view's, so scaled or rotated content
  // still gives a correct enclosing box.
  for (const glm::vec3& corner : c->GetWorldCorners()) {
    const glm::vec2 p(view->InverseTransformPoint(corner));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Content smaller than the view is treated as the view's size, grown around its pivot.
  const Bounds viewBounds = ViewBounds();
  for (int axis = 0; axis < 2; ++axis) {
    // A view of 100 with content of 40 lacks 60; with pivot 1 all of it is added at the low end,
    // so the high edge stays put.
    const float missing = viewBounds.size()[axis] - (hi[axis] - lo[axis]);
    if (missing > 0.0f) {
      const float pivot = c->pivot()[axis];
      lo[axis] -= missing * pivot;
      hi[axis] += missing * (1.0f - pivot);
    }
  }
  return {lo, hi};
}

// Returns the correction to add after moving the content by `delta`, zero when no gap would show.
// View 0 to 100, content -50 to 150 and delta 70 put the low edge at 20, so the offset is -20. As
// the bounds are never smaller than the view, at most one edge can leave a real gap.
glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
  glm::vec2 offset(0.0f);
  if (movementType == MovementType::Unrestricted) return offset;
  const Bounds view = ViewBounds();
  const Bounds bounds = ContentBounds();
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? horizontal : vertical)) continue;
    const float lo = bounds.min[axis] + delta[axis];
    const float hi = bounds.max[axis] + delta[axis];
    if (lo > view.min[axis] + 0.001f) {
      offset[axis] = view.min[axis] - lo;
    } else if (hi < view.max[axis] - 0.001f) {
      offset[axis] = view.max[axis] - hi;
    }
  }
  return offset;
}

// Axes that are switched off keep their current value, so callers may pass a full position without
// checking the flags.
void ScrollRect::SetContentAnchoredPosition(glm::vec2 position) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  const glm::vec2 current = c->anchoredPosition();
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (position != current) c->SetAnchoredPosition(position);
}

glm::vec2 ScrollRect::normalizedPosition() const {
  const Bounds view = ViewBounds();
  const Bounds bounds = ContentBounds();
  glm::vec2 result(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    const float scrollable = bounds.size()[axis] - view.size()[axis];
    // 0 means the low edges meet, 1 the high edges. Content of 300 in a view of 100 can scroll
    // 200; if it begins 50 below the view's low edge, the result is 0.25. When there is nothing to
    // scroll, the answer is just 0 or 1, which avoids dividing by zero.
    result[axis] = scrollable <= 0.0f ? (view.min[axis] > bounds.min[axis] ? 1.0f : 0.0f)
                                      : (view.min[axis] - bounds.min[axis]) / scrollable;
  }
  return result;
}

void ScrollRect::SetNormalized(int axis, float value) {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  const Bounds view = ViewBounds();
  const Bounds bounds = ContentBounds();
  const float scrollable = bounds.size()[axis] - view.size()[axis];
  // The inverse of normalizedPosition: value 0.25 with 200 to scroll puts the content's low edge
  // 50 below the view's.
  const float wantedMin = view.min[axis] - value * scrollable;
  glm::vec2 position = c->anchoredPosition();
  position[axis] += wantedMin - bounds.min[axis];
  if (std::abs(position[axis] - c->anchoredPosition()[axis]) > 0.01f) {
    glm::vec2 next = c->anchoredPosition();
    next[axis] = position[axis];
    c->SetAnchoredPosition(next);
    // Stops coasting on this axis, or the next late update would carry the content away from the
    // position just set.
    velocity[axis] = 0.0f;
  }
}

void ScrollRect::SetNormalizedPosition(glm::vec2 position) {
  SetNormalized(0, position.x);
  SetNormalized(1, position.y);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value) {
  SetNormalized(0, value);
}
void ScrollRect::SetVerticalNormalizedPosition(float value) {
  SetNormalized(1, value);
}

void ScrollRect::OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) {
  // Pressing on coasting content stops it, even if no drag follows.
  if (Left(eventData)) velocity = glm::vec2(0.0f);
}

void ScrollRect::OnBeginDrag(EventSystems::PointerEventData& eventData) {
  RectTransform* view = ViewRect();
  if (!Left(eventData) || !IsActiveAndEnabled() || view == nullptr || !content) return;
  // The pointer and content positions at the start are kept, and OnDrag works from them instead of
  // adding up steps, so limits applied on the way do not build up into drift.
  m_pointerStart = RectTransformUtility::ScreenPointToLocalPointInRectangle(
                       *view, eventData.position, RectTransformUtility::EventCameraOf(view))
                       .value_or(glm::vec2(0.0f));
  m_contentStart = content->anchoredPosition();
  m_dragging = true;
}

void ScrollRect::OnDrag(EventSystems::PointerEventData& eventData) {
  RectTransform* view = ViewRect();
  if (!m_dragging || !Left(eventData) || view == nullptr || !content) return;
  const auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(
      *view, eventData.position, RectTransformUtility::EventCameraOf(view));
  if (!local) return;
  glm::vec2 position = m_contentStart + (*local - m_pointerStart);
  const glm::vec2 offset = CalculateOffset(position - content->anchoredPosition());
  // This puts the content back at the edge. For elastic movement the loop below then lets part of
  // the overshoot show: pulled 100 too far in a view of 200, the offset is -100 and the content
  // ends about 43 past the edge.
  position += offset;
  if (movementType == MovementType::Elastic) {
    const glm::vec2 viewSize = ViewBounds().size();
    for (int axis = 0; axis < 2; ++axis) {
      if (offset[axis] != 0.0f) position[axis] -= RubberDelta(offset[axis], viewSize[axis]);
    }
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(EventSystems::PointerEventData& eventData) {
  if (Left(eventData)) m_dragging = false;
}

void ScrollRect::OnScroll(EventSystems::PointerEventData& eventData) {
  if (!IsActiveAndEnabled() || !content) return;
  // The wheel turned up shows what is above: the content goes down.
  glm::vec2 delta = eventData.scrollDelta;
  if (vertical && !horizontal) {
    // With vertical scrolling alone, a mainly sideways wheel also scrolls: (3, 1) becomes (0, 3).
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0.0f;
  }
  glm::vec2 position = content->anchoredPosition() - delta * scrollSensitivity;
  // Elastic content may pass the edge here; the late update springs it back.
  if (movementType == MovementType::Clamped)
    position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnLateUpdate() {
  RectTransform* c = content.Get();
  if (c == nullptr || ViewRect() == nullptr) return;
  const float dt = Time::unscaledDeltaTime();
  const glm::vec2 offset = CalculateOffset(glm::vec2(0.0f));
  if (!m_dragging && dt > 0.0f && (offset != glm::vec2(0.0f) || velocity != glm::vec2(0.0f))) {
    glm::vec2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
        float speed = velocity[axis];
        // The offset is the distance back to the edge, so the spring aims at the point where the
        // gap closes. The speed is carried between frames in velocity.
        position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
        if (std::abs(speed) < 1.0f) speed = 0.0f;
        velocity[axis] = speed;
      } else if (inertia) {
        // Raising the rate to the power dt makes the slowdown independent of the frame rate: over
        // one second the velocity is multiplied by the rate once, however many frames that takes.
        velocity[axis] *= std::pow(decelerationRate, dt);
        if (std::abs(velocity[axis]) < 1.0f) velocity[axis] = 0.0f;
        position[axis] += velocity[axis] * dt;
      } else {
        velocity[axis] = 0.0f;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (m_dragging && inertia && dt > 0.0f) {
    const glm::vec2 moved = (c->anchoredPosition() - m_previousPosition) / dt;
    // Blends a tenth of a second's worth of movement, so one uneven frame does not decide the
    // speed at release: a frame of 0.02 s counts for 20 percent, one of 0.1 s or more for all.
    velocity = velocity + (moved - velocity) * std::min(1.0f, dt * 10.0f);
  }
  Report();
}

void ScrollRect::UpdateScrollbars() {
  const Bounds view = ViewBounds();
  const Bounds bounds = ContentBounds();
  const glm::vec2 position = normalizedPosition();
  if (Scrollbar* bar = m_horizontalScrollbar.Get()) {
    // The handle shows the visible share: a view of 100 over content of 400 gives 0.25.
    bar->SetSize(bounds.size().x > 0.0f ? std::clamp(view.size().x / bounds.size().x, 0.0f, 1.0f) : 1.0f);
    // Set without notifying, since a change reported by the bar would run the listener that calls
    // SetNormalized, which moves the content and clears its velocity.
    bar->SetValueWithoutNotify(position.x);
  }
  if (Scrollbar* bar = m_verticalScrollbar.Get()) {
    bar->SetSize(bounds.size().y > 0.0f ? std::clamp(view.size().y / bounds.size().y, 0.0f, 1.0f) : 1.0f);
    bar->SetValueWithoutNotify(position.y);
  }
}

// Needs content and a view, which OnLateUpdate has checked. Bounds are compared as well as the
// position, so content that is resized in place also refreshes the bars.
void ScrollRect::Report() {
  RectTransform* c = content.Get();
  const Bounds bounds = ContentBounds();
  const bool moved = c->anchoredPosition() != m_previousPosition || bounds.min != m_previousContent.min ||
                     bounds.max != m_previousContent.max;
  if (moved || !m_reported) {
    UpdateScrollbars();
    // The first report sets up the scrollbars without telling the listeners, as nothing has
    // scrolled yet.
    if (m_reported) onValueChanged.Invoke(normalizedPosition());
    m_reported = true;
  }
  // Stored last, after the drag speed and the comparison above have used the old position.
  m_previousPosition = c->anchoredPosition();
  m_previousContent = bounds;
}

}  // namespace Engine::UI
