/*
 * Arranges UI rectangles from their content: one pass puts child rectangles into a grid, the other
 * sizes an object's own rectangle to what a layout element on it asks for. One helper works out
 * columns and rows for both the placement and the preferred sizes, which a fitter on the same
 * object can read. Both passes compare before they write, because the rectangle's shape setters
 * raise its version even for an equal value.
 */
#include "engine/ui/LayoutGroups.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/GameObject.h"

namespace Engine::UI {

// Applies the same test as the placement loop in ApplyLayout; if the two differed, an index could
// run past the grid sized for this count.
int GridLayoutGroup::ChildCount() const {
  int count = 0;
  for (Transform* child : GetTransform()->Children()) {
    count += child->GetGameObject()->ActiveSelf() && dynamic_cast<RectTransform*>(child) != nullptr;
  }
  return count;
}

glm::ivec2 GridLayoutGroup::Grid(int count, float width) const {
  // An empty group counts as one cell, which keeps the division at the end away from zero.
  count = std::max(count, 1);
  int columns = 1;
  switch (constraint) {
    case Constraint::FixedColumnCount:
      columns = std::max(1, constraintCount);
      break;
    case Constraint::FixedRowCount:
      columns = (count + std::max(1, constraintCount) - 1) / std::max(1, constraintCount);
      break;
    case Constraint::Flexible: {
      // n cells have n - 1 gaps, so adding one spacing lets whole steps of cell plus spacing be
      // counted. Width 320, cells of 100, spacing 10 and no padding give 330 / 110 = 3 columns.
      // The 0.001 keeps rounding from losing a column that just fits.
      const float usable = width - static_cast<float>(padding.left + padding.right) + spacing.x + 0.001f;
      columns = std::max(1, static_cast<int>(std::floor(usable / (cellSize.x + spacing.x))));
      break;
    }
  }
  columns = std::min(columns, count);
  return {columns, (count + columns - 1) / columns};
}

float GridLayoutGroup::preferredWidth() const {
  const int count = ChildCount();
  const RectTransform* rect = rectTransform();
  // A flexible grid's preferred width follows from the width it has now; the fixed constraints
  // ignore the width, so 0 will do.
  const glm::ivec2 grid =
      constraint == Constraint::Flexible ? Grid(count, rect ? rect->rect().width : 0.0f) : Grid(count, 0.0f);
  return static_cast<float>(padding.left + padding.right) + grid.x * cellSize.x +
         std::max(0, grid.x - 1) * spacing.x;
}

float GridLayoutGroup::preferredHeight() const {
  const int count = ChildCount();
  const RectTransform* rect = rectTransform();
  const glm::ivec2 grid = Grid(count, rect ? rect->rect().width : 0.0f);
  return static_cast<float>(padding.top + padding.bottom) + grid.y * cellSize.y +
         std::max(0, grid.y - 1) * spacing.y;
}

void GridLayoutGroup::ApplyLayout() {
  RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  const int count = ChildCount();
  const Rect area = rect->rect();
  glm::ivec2 grid = Grid(count, area.width);
  // Filling columns first swaps the roles for the placement.
  if (startAxis == Axis::Vertical && constraint == Constraint::Flexible) {
    // Same count as in Grid, but along the height: height 220, cells of 100 and spacing 10 give 2
    // rows, so 5 children take 3 columns.
    const float usable = area.height - static_cast<float>(padding.top + padding.bottom) + spacing.y + 0.001f;
    grid.y = std::min(std::max(1, count),
                      std::max(1, static_cast<int>(std::floor(usable / (cellSize.y + spacing.y)))));
    grid.x = (std::max(1, count) + grid.y - 1) / grid.y;
  }
  const glm::vec2 block(grid.x * cellSize.x + std::max(0, grid.x - 1) * spacing.x,
                        grid.y * cellSize.y + std::max(0, grid.y - 1) * spacing.y);
  const glm::vec2 inner(area.width - static_cast<float>(padding.left + padding.right),
                        area.height - static_cast<float>(padding.top + padding.bottom));
  const int anchor = static_cast<int>(childAlignment);
  // The alignment is read as row * 3 + column: 5 gives column 2, row 1, so align is (1, 0.5), the
  // right edge at middle height.
  const int anchorColumn = anchor % 3;
  const int anchorRow = anchor / 3;
  const glm::vec2 align(static_cast<float>(anchorColumn) * 0.5f, static_cast<float>(anchorRow) * 0.5f);
  // The block's upper left corner, measured from the rectangle's upper left (y down).
  const glm::vec2 start(static_cast<float>(padding.left) + (inner.x - block.x) * align.x,
                        static_cast<float>(padding.top) + (inner.y - block.y) * align.y);
  const bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
  const bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;

  int index = 0;
  for (Transform* child : GetTransform()->Children()) {
    auto* cell = dynamic_cast<RectTransform*>(child);
    if (cell == nullptr || !child->GetGameObject()->ActiveSelf()) continue;
    // In a grid of 3 columns and 2 rows, index 4 lands in column 1, row 1 when rows fill first,
    // and in column 2, row 0 when columns do.
    int column = startAxis == Axis::Horizontal ? index % grid.x : index / grid.y;
    int row = startAxis == Axis::Horizontal ? index / grid.x : index % grid.y;
    if (fromRight) column = grid.x - 1 - column;
    if (fromBottom) row = grid.y - 1 - row;
    ++index;
    const glm::vec2 cornerFromTopLeft = start + glm::vec2(column, row) * (cellSize + spacing);
    if (cell->anchorMin() != glm::vec2(0, 1)) cell->SetAnchorMin({0, 1});
    if (cell->anchorMax() != glm::vec2(0, 1)) cell->SetAnchorMax({0, 1});
    if (cell->sizeDelta() != cellSize) cell->SetSizeDelta(cellSize);
    const glm::vec2 pivot = cell->pivot();
    // From the cell's corner to its pivot, with y turned upwards: corner (110, 0), cell 100 and a
    // centred pivot give (160, -50).
    const glm::vec2 anchored(cornerFromTopLeft.x + pivot.x * cellSize.x,
                             -(cornerFromTopLeft.y + (1.0f - pivot.y) * cellSize.y));
    if (glm::any(glm::greaterThan(glm::abs(cell->anchoredPosition() - anchored), glm::vec2(0.001f))))
      cell->SetAnchoredPosition(anchored);
  }
}

void ContentSizeFitter::ApplyLayout() {
  RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  const LayoutElement* element = nullptr;
  for (Component* component : GetGameObject()->Components()) {
    auto* candidate = dynamic_cast<LayoutElement*>(component);
    auto* behaviour = dynamic_cast<Behaviour*>(component);
    if (candidate != nullptr && (behaviour == nullptr || behaviour->IsEnabled())) {
      element = candidate;
      break;
    }
  }
  if (element == nullptr) return;
  if (horizontalFit != FitMode::Unconstrained) {
    const float width = element->preferredWidth();
    if (std::abs(rect->rect().width - width) > 0.001f)
      rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
  }
  // The width is settled first because a grid's preferred height depends on the rectangle's
  // current width.
  if (verticalFit != FitMode::Unconstrained) {
    const float height = element->preferredHeight();
    if (std::abs(rect->rect().height - height) > 0.001f)
      rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
  }
}

}  // namespace Engine::UI
