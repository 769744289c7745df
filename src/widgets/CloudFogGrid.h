#pragma once
// The fog's spatial index and its alpha rule, apart from any texture.
//
// Cells are GridScale x GridScale texels, addressed by column and row (texel coordinate / GridScale,
// truncated; rows count from the top) and keyed "column:row". An open point is stored in every cell its
// circle of influence (the clear radius plus the soft edge) can touch, so the alpha of a texel needs only the
// points of its own cell. Points are kept in overlay units, in the order they were added. Main thread only.
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

namespace HarlGame {

class CloudFogGrid {
 public:
  static constexpr float kGridScale = 40.0f;

  // scale: overlay units per texel; radii in texels; the mask is width x height texels.
  CloudFogGrid(float scale, float pointRadius, float alphaRadius, int width, int height);

  static std::string CellKey(int column, int row);
  // The points stored for a cell, or null.
  const std::vector<glm::vec2>* Cell(int column, int row) const;
  int maxGridX() const { return m_maxGridX; }
  int maxGridY() const { return m_maxGridY; }

  // Indexes a point (overlay units, y from the top) in every cell it can affect.
  void Add(glm::vec2 point);
  void Clear() { m_cells.clear(); }

  // Alpha of texel (x, y), y counted from the top: 1 is fog, 0 open. Each point clears a disc of
  // pointRadius and fades back over alphaRadius quadratically; the factors of overlapping edges multiply.
  float Alpha(int x, int y) const { return AlphaAmong(Cell(CellOf(x), CellOf(y)), x, y); }
  // The same over a given cell's points (null: no list, fog), for callers that walk a row cell by cell.
  float AlphaAmong(const std::vector<glm::vec2>* points, int x, int y) const;
  static int CellOf(int texel) { return static_cast<int>(static_cast<float>(texel) / kGridScale); }

 private:
  float m_scale;
  float m_pointRadius;
  float m_alphaRadius;
  int m_maxGridX;
  int m_maxGridY;
  std::unordered_map<std::string, std::vector<glm::vec2>> m_cells;
};

}  // namespace HarlGame
