/*
 * Files open points under the grid cells they can affect, so that a texel's alpha comes from a
 * single cell's list. Add spreads a point over a block of cells, and AlphaAmong multiplies up the
 * factors of one such list. Points stay in overlay units, so both divide by m_scale before
 * comparing them with radii and cells, which are in texels.
 */
#include "widgets/CloudFogGrid.h"

#include <algorithm>
#include <cmath>

namespace HarlGame {

CloudFogGrid::CloudFogGrid(float scale, float pointRadius, float alphaRadius, int width, int height)
    : m_scale(scale),
      m_pointRadius(pointRadius),
      m_alphaRadius(alphaRadius),
      m_maxGridX(static_cast<int>(static_cast<float>(width) / kGridScale)),
      m_maxGridY(static_cast<int>(static_cast<float>(height) / kGridScale)) {}

std::string CloudFogGrid::CellKey(int column, int row) {
  return std::to_string(column) + ":" + std::to_string(row);
}

const std::vector<glm::vec2>* CloudFogGrid::Cell(int column, int row) const {
  const auto found = m_cells.find(CellKey(column, row));
  return found == m_cells.end() ? nullptr : &found->second;
}

void CloudFogGrid::Add(glm::vec2 point) {
  const float reach = m_pointRadius + m_alphaRadius;
  const glm::vec2 texel = point / m_scale;
  const auto first = [&](float centre) {
    return std::max(0, static_cast<int>(std::trunc((centre - reach) / kGridScale)));
  };
  const auto last = [&](float centre, int limit) {
    // With centre 100 and reach 30 the span runs from trunc(1.75) = 1 to ceil(3.25) = 4. The limit
    // is itself a valid cell, hence the inclusive loops below.
    return std::min(limit, static_cast<int>(std::ceil((centre + reach) / kGridScale)));
  };
  const int lastColumn = last(texel.x, m_maxGridX);
  const int lastRow = last(texel.y, m_maxGridY);
  for (int column = first(texel.x); column <= lastColumn; ++column) {
    for (int row = first(texel.y); row <= lastRow; ++row) m_cells[CellKey(column, row)].push_back(point);
  }
}

float CloudFogGrid::AlphaAmong(const std::vector<glm::vec2>* points, int x, int y) const {
  if (points == nullptr) return 1.0f;
  const glm::vec2 texel(static_cast<float>(x), static_cast<float>(y));
  float alpha = 1.0f;
  for (const glm::vec2& point : *points) {
    const glm::vec2 offset = texel - point / m_scale;
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // One clear disc settles the texel, as no later factor could raise a product of zero.
    if (distance < m_pointRadius) return 0.0f;
    const float edge = distance - m_pointRadius;
    if (edge < m_alphaRadius) {
      // edge is at least 0 here, so an m_alphaRadius of 0 never reaches this division. Halfway out
      // the factor is 0.5 * 0.5 = 0.25, and two such points give 0.0625.
      const float share = edge / m_alphaRadius;
      alpha *= share * share;
    }
  }
  return alpha;
}

}  // namespace HarlGame
