/*
 * Derives a UI rectangle from anchors, pivot and size delta, and keeps its local position in step
 * with them. Sizes are computed on demand up the parent chain, while m_reference remembers the
 * anchor point the position was last set against. Shape setters go through Reshape, which places
 * this rectangle again, raises its version and then does the same placing for its descendants. A
 * plain move skips all that and goes straight to Place.
 */
#include "engine/ui/RectTransform.h"

#include <glm/glm.hpp>

namespace Engine {

namespace {
// One counter serves every rectangle, so two changes never get the same number. It is a plain
// static, hence bound to the main thread.
std::uint64_t NextVersion() {
  static std::uint64_t version = 1;
  return ++version;
}
}  // namespace

Rect RectTransform::ParentRect() const {
  const auto* parent = dynamic_cast<const RectTransform*>(GetParent());
  return parent != nullptr ? parent->rect() : Rect{};
}

glm::vec2 RectTransform::AnchorReference() const {
  const Rect parent = ParentRect();
  // With a parent spanning -100 to 100, anchors 0.25 and 0.75 and pivot 0, the reference is -100 +
  // 200 * 0.25 = -50.
  return parent.min() + parent.size() * (m_anchorMin + (m_anchorMax - m_anchorMin) * m_pivot);
}

Rect RectTransform::rect() const {
  // Stretched anchors 0 to 1 in a parent 200 wide with a size delta of -20 give a width of 180.
  const glm::vec2 size = ParentRect().size() * (m_anchorMax - m_anchorMin) + m_sizeDelta;
  return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

glm::vec2 RectTransform::anchoredPosition() const {
  return glm::vec2(localPosition) - m_reference;
}

glm::vec2 RectTransform::offsetMin() const {
  return anchoredPosition() - m_sizeDelta * m_pivot;
}

glm::vec2 RectTransform::offsetMax() const {
  return anchoredPosition() + m_sizeDelta * (glm::vec2(1.0f) - m_pivot);
}

void RectTransform::Place(glm::vec2 anchored) {
  m_reference = AnchorReference();
  localPosition.x = m_reference.x + anchored.x;
  localPosition.y = m_reference.y + anchored.y;
}

template <class F>
void RectTransform::Reshape(F&& change) {
  const glm::vec2 anchored = anchoredPosition();
  change();
  Place(anchored);
  m_version = NextVersion();
  RestoreDescendants();
}

// anchoredPosition() still uses the reference from before the parent's change, so Place can carry
// that offset over to the new one.
void RectTransform::RestoreDescendants() {
  for (Transform* child : Children()) {
    if (auto* rect = dynamic_cast<RectTransform*>(child)) {
      const Rect before = rect->rect();
      rect->Place(rect->anchoredPosition());
      if (rect->rect() != before) rect->m_version = NextVersion();
      rect->RestoreDescendants();
    }
  }
}

void RectTransform::SetAnchorMin(glm::vec2 value) {
  Reshape([&] { m_anchorMin = value; });
}
void RectTransform::SetAnchorMax(glm::vec2 value) {
  Reshape([&] { m_anchorMax = value; });
}
void RectTransform::SetPivot(glm::vec2 value) {
  Reshape([&] { m_pivot = value; });
}
void RectTransform::SetSizeDelta(glm::vec2 value) {
  Reshape([&] { m_sizeDelta = value; });
}

void RectTransform::SetAnchoredPosition(glm::vec2 value) {
  Place(value);  // a move: the rectangle's shape, and the descendants' places in it, stay
}

// Moves the lower left corner and leaves offsetMax alone. With pivot 0.5, size delta 100 and
// position 0, going from -50 to -30 gives size delta 80 and position 10, so the upper edge stays
// at 50.
void RectTransform::SetOffsetMin(glm::vec2 value) {
  const glm::vec2 offset = value - offsetMin();
  const glm::vec2 anchored = anchoredPosition() + offset * (glm::vec2(1.0f) - m_pivot);
  SetSizeDelta(m_sizeDelta - offset);
  SetAnchoredPosition(anchored);
}

void RectTransform::SetOffsetMax(glm::vec2 value) {
  const glm::vec2 offset = value - offsetMax();
  const glm::vec2 anchored = anchoredPosition() + offset * m_pivot;
  SetSizeDelta(m_sizeDelta + offset);
  SetAnchoredPosition(anchored);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  glm::vec2 delta = m_sizeDelta;
  delta[i] = size - ParentRect().size()[i] * (m_anchorMax[i] - m_anchorMin[i]);
  SetSizeDelta(delta);
}

std::array<glm::vec3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = rect();
  return {glm::vec3(r.x, r.y, 0.0f), glm::vec3(r.x, r.y + r.height, 0.0f),
          glm::vec3(r.x + r.width, r.y + r.height, 0.0f), glm::vec3(r.x + r.width, r.y, 0.0f)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
  const glm::mat4 toWorld = LocalToWorldMatrix();
  std::array<glm::vec3, 4> corners = GetLocalCorners();
  for (glm::vec3& corner : corners) corner = glm::vec3(toWorld * glm::vec4(corner, 1.0f));
  return corners;
}

void RectTransform::MarkChanged() {
  m_version = NextVersion();
  for (Transform* child : Children()) {
    if (auto* rect = dynamic_cast<RectTransform*>(child)) rect->MarkChanged();
  }
}

// Unlike Place, this renews the reference without moving anything, so anchoredPosition() may
// report a new value.
void RectTransform::OnParentChanged() {
  // The local position stays where the re-parenting put it; the descendants keep their anchored positions.
  m_reference = AnchorReference();
  m_version = NextVersion();
  RestoreDescendants();
}

}  // namespace Engine
