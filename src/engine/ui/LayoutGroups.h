#pragma once
// Layout from content.
//   GridLayoutGroup    places its active children in cells of cellSize with spacing, inside the padding,
//                      filling rows (or columns) from the start corner; the column (or row) count is what
//                      fits the width, or fixed by the constraint; the grid as a whole is aligned by
//                      childAlignment. Its preferred size is the grid's.
//   ContentSizeFitter  sizes its rectangle, per axis, to the preferred size of the layout element on the
//                      same object (a text, a grid); MinSize takes the same size, as these elements have no
//                      smaller minimum.
// Main thread only.
#include "engine/ui/LayoutController.h"
#include "engine/ui/TextGenerator.h"

namespace Engine::UI {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const RectOffset&) const = default;
};

class GridLayoutGroup final : public LayoutController, public LayoutElement {
 public:
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  const char* TypeName() const override { return "GridLayoutGroup"; }

  RectOffset padding;
  glm::vec2 cellSize{100.0f};
  glm::vec2 spacing{0.0f};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void ApplyLayout() override;
  float preferredWidth() const override;
  float preferredHeight() const override;

 private:
  friend class Object;
  GridLayoutGroup() = default;
  int ChildCount() const;
  // Columns and rows for `count` children in a rectangle `width` wide.
  glm::ivec2 Grid(int count, float width) const;
};

class ContentSizeFitter final : public LayoutController {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

  const char* TypeName() const override { return "ContentSizeFitter"; }

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void ApplyLayout() override;

 private:
  friend class Object;
  ContentSizeFitter() = default;
};

}  // namespace Engine::UI
