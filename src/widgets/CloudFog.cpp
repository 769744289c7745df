/*
 * Turns open points into a fog mask: AddOpenPoint stores a point in a grid and widens a dirty
 * rectangle, ApplyRender or FirstRender starts a pass, and Step writes its rows from the grid's
 * alphas. m_renderY and m_renderSpeedY carry the pass from frame to frame; the rectangle bounds it
 * and is emptied when it completes. Operations that need the grid call SetUp first, so they work
 * before OnStart.
 */
#include "widgets/CloudFog.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/assets/Material.h"
#include "engine/ui/RectTransform.h"

namespace HarlGame {

namespace {

// Clamps before the cast, so a huge value cannot overflow the int; -3.5 gives 0.
int TruncClamped(float value, int limit) {
  return static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(limit)));
}

// FirstRender's window along one axis: `low` and `high` are the window's edges in texels; a window that
// sticks out of [0, size] is moved inwards so that it keeps its size. Both ends inclusive.
std::pair<int, int> Window(float low, float high, int size) {
  // With a size of 150, edges -20 and 100 give 0 to 120, and edges 100 and 200 give 50 to 150. A
  // window wider than the axis can yield a negative start, which RenderRows clips.
  const int first = static_cast<int>(std::floor(low));
  const int last = static_cast<int>(std::floor(high)) - std::min(first, 0);
  return {std::max(first, 0) + (last > size ? size - last : 0), std::min(size, last)};
}

}  // namespace

void CloudFog::SetUp() {
  if (m_grid != nullptr) return;
  m_rawImage = GetGameObject()->GetComponent<Engine::UI::RawImage>();
  glm::vec2 size(0.0f);
  if (const auto* rect = dynamic_cast<const Engine::RectTransform*>(GetTransform())) {
    size = {rect->rect().width, rect->rect().height};
  }
  m_width = std::max(0, static_cast<int>(size.x / Scale));
  m_height = std::max(0, static_cast<int>(size.y / Scale));
  m_pointRadius = PointRadius / Scale;
  m_alphaRadius = AlphaRadius / Scale;
  m_grid = std::make_unique<CloudFogGrid>(Scale, m_pointRadius, m_alphaRadius, m_width, m_height);
  ResetDirtyRectangle();
  m_texture = Engine::Object::Create<Engine::Texture2D>("CloudFogMask", m_width, m_height);
  if (Engine::UI::RawImage* image = m_rawImage.Get()) {
    if (Engine::Material* material = image->material()) material->SetTexture("_Mask", m_texture.Get());
  }
}

void CloudFog::OnDestroy() {
  if (Engine::Texture2D* texture = m_texture.Get()) {
    m_texture = nullptr;
    Engine::Object::Destroy(texture);
  }
}

void CloudFog::ResetDirtyRectangle() {
  // Each start lies at the far edge and each end at 0, so the first point's min and max replace
  // all four, and the zero ends mark the rectangle as empty.
  m_startRenderX = m_width;
  m_endRenderX = 0;
  m_startRenderY = m_height;
  m_endRenderY = 0;
}

float CloudFog::CalculateAlpha(int x, int y) {
  SetUp();
  return m_grid->Alpha(x, y);
}

void CloudFog::AddOpenPoint(glm::vec2 point) {
  SetUp();
  if (m_rendering && !DirtyRectangleEmpty()) {
    m_renderSpeedY = m_height;
    Step();
  }
  m_grid->Add(point);
  CalculateRenderPoint(point / Scale);
}

void CloudFog::CalculateRenderPoint(glm::vec2 texel) {
  const float reach = m_pointRadius + m_alphaRadius;
  // Flips y into texture rows. With 108 rows, 10 units a texel and the default radii, a point at y
  // 300 is texel 30, so row 78; the reach of 20 + 40 gives rows 18 to 108, the upper end clamped
  // from 138.
  const float row = static_cast<float>(m_height) - texel.y;
  m_startRenderX = std::min(m_startRenderX, TruncClamped(texel.x - reach, m_width));
  m_endRenderX = std::max(m_endRenderX, TruncClamped(texel.x + reach, m_width));
  m_startRenderY = std::min(m_startRenderY, TruncClamped(row - reach, m_height));
  m_endRenderY = std::max(m_endRenderY, TruncClamped(row + reach, m_height));
  m_renderY = m_startRenderY;
}

void CloudFog::ClearOpenPoint() {
  SetUp();
  // The dirty rectangle is left alone, so clearing by itself gives ApplyRender nothing new to
  // draw.
  m_grid->Clear();
}

void CloudFog::ApplyRender(bool immediately) {
  SetUp();
  if (DirtyRectangleEmpty()) return;
  m_rendering = true;
  if (immediately) {
    m_renderSpeedY = m_height;
    Step();
  } else {
    m_renderY = m_startRenderY;
    m_renderSpeedY = kProgressiveRows;
  }
}

void CloudFog::Step() {
  if (!m_rendering) return;
  int end = m_renderY + m_renderSpeedY;
  const bool last = end > m_endRenderY;
  if (last) {
    end = m_endRenderY;
    m_rendering = false;
  }
  // The end row is inclusive and the next slice starts on it, so it is drawn twice: at two rows a
  // step, 18 to 20, then 20 to 22. A slice that ends exactly on m_endRenderY is not the last; one
  // more step follows and uploads.
  RenderRows(m_renderY, end, m_startRenderX, m_endRenderX);
  m_renderY = end;
  if (last) {
    m_texture->Apply();
    ResetDirtyRectangle();
  }
}

void CloudFog::FirstRender(glm::vec2 point) {
  SetUp();
  const float fromBottom = Scale * static_cast<float>(m_height) - point.y;
  const auto [firstRow, lastRow] = Window((fromBottom - kFirstWindowHalfHeight) / Scale,
                                          (fromBottom + kFirstWindowHalfHeight) / Scale, m_height);
  const auto [firstColumn, lastColumn] =
      Window((point.x - kFirstWindowHalfWidth) / Scale, (point.x + kFirstWindowHalfWidth) / Scale, m_width);
  // Window's last column is inclusive, but RenderRows takes an exclusive end.
  RenderRows(firstRow, lastRow, firstColumn, lastColumn + 1);
  m_texture->Apply();

  m_rendering = true;
  m_startRenderX = 0;
  m_endRenderX = m_width;
  m_startRenderY = 0;
  m_endRenderY = m_height;
  m_renderY = 0;
  // A mask under ten rows high still advances, a row a frame.
  m_renderSpeedY = std::max(1, m_height / 10);
}

void CloudFog::RenderRows(int firstRow, int lastRow, int firstColumn, int endColumn) {
  Engine::Texture2D& texture = *m_texture.Get();
  // Only texels inside the texture are written; the cell's list is looked up once per run of columns that
  // share a cell.
  const int columnBegin = std::max(firstColumn, 0);
  const int columnEnd = std::min(endColumn, m_width);
  for (int row = std::max(firstRow, 0); row <= std::min(lastRow, m_height - 1); ++row) {
    const int y = m_height - row;
    const int cellRow = CloudFogGrid::CellOf(y);
    int cellColumn = -1;
    const std::vector<glm::vec2>* points = nullptr;
    for (int x = columnBegin; x < columnEnd; ++x) {
      if (CloudFogGrid::CellOf(x) != cellColumn) {
        cellColumn = CloudFogGrid::CellOf(x);
        points = m_grid->Cell(cellColumn, cellRow);
      }
      const float alpha = m_grid->AlphaAmong(points, x, y);
      // lround takes halves away from zero: alpha 0.5 is 127.5 and is stored as 128.
      texture.SetPixel(x, row, {255, 255, 255, static_cast<std::uint8_t>(std::lround(alpha * 255.0f))});
    }
  }
}

}  // namespace HarlGame
