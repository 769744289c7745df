#pragma once
// The transform of a UI element: a rectangle placed by anchors in its parent's rectangle.
//
// The anchors (anchorMin/anchorMax, fractions of the parent rectangle) span a box in the parent; the
// element's size is that box's size plus sizeDelta, and anchoredPosition is the pivot's offset from the
// anchor box's point at the pivot fractions. `rect` is the rectangle in the element's own space, relative
// to its pivot. A transform whose parent has no rectangle sees a parent rectangle of size zero.
//
// The local position is the truth (anchoredPosition is its offset from the anchor reference point it was
// last placed against), so the transform's usual operations keep working. Every change of shape, and a
// change of parent, keeps the anchored positions of the descendants, so children follow when their
// parent's rectangle changes. Version() changes with the rectangle's shape (not with a move): graphics and
// layout compare versions to know what to rebuild before the frame renders. Main thread only.
#include <array>
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/Rect.h"
#include "engine/Transform.h"

namespace Engine {

class RectTransform final : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };

  const char* TypeName() const override { return "RectTransform"; }

  glm::vec2 anchorMin() const { return m_anchorMin; }
  glm::vec2 anchorMax() const { return m_anchorMax; }
  glm::vec2 pivot() const { return m_pivot; }
  glm::vec2 sizeDelta() const { return m_sizeDelta; }
  glm::vec2 anchoredPosition() const;
  glm::vec2 offsetMin() const;  // lower left corner relative to the lower left anchor
  glm::vec2 offsetMax() const;  // upper right corner relative to the upper right anchor
  Rect rect() const;

  void SetAnchorMin(glm::vec2 value);
  void SetAnchorMax(glm::vec2 value);
  // Keeps anchoredPosition, so the rectangle moves around the new pivot.
  void SetPivot(glm::vec2 value);
  void SetSizeDelta(glm::vec2 value);
  void SetAnchoredPosition(glm::vec2 value);
  void SetOffsetMin(glm::vec2 value);
  void SetOffsetMax(glm::vec2 value);
  // Makes the size along `axis` exactly `size`, whatever the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // Lower left, upper left, upper right, lower right: the rectangle's corners in world space.
  std::array<glm::vec3, 4> GetWorldCorners() const;
  std::array<glm::vec3, 4> GetLocalCorners() const;

  // The parent's rectangle (size zero when the parent is no RectTransform).
  Rect ParentRect() const;
  // Bumped whenever `rect` may have changed.
  std::uint64_t Version() const { return m_version; }
  // Bumps the version of this rectangle and of every descendant's (their owners rebuild).
  void MarkChanged();

 protected:
  void OnParentChanged() override;

 private:
  friend class Object;
  RectTransform() = default;

  glm::vec2 AnchorReference() const;
  // Places the local position at the current anchor reference plus `anchored`.
  void Place(glm::vec2 anchored);
  // Runs `change`, keeping this rectangle's and every descendant's anchored position.
  template <class F>
  void Reshape(F&& change);
  void RestoreDescendants();

  glm::vec2 m_anchorMin{0.5f};
  glm::vec2 m_anchorMax{0.5f};
  glm::vec2 m_pivot{0.5f};
  glm::vec2 m_sizeDelta{100.0f};
  glm::vec2 m_reference{0.0f};  // the anchor reference point the local position was last placed against
  std::uint64_t m_version = 1;
};

}  // namespace Engine
