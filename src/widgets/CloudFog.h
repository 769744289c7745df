#pragma once
// The fog-of-war overlay: a component on a full-map raw image whose material draws fog through an alpha
// mask, the material's texture "_Mask" (alpha 1 fog, 0 open ground). The scripts add open points; the mask
// is computed on the CPU from them, a few rows per frame, and uploaded once when a render pass completes,
// so a progressive pass never shows a partial result.
//
// Coordinates: open points are in the overlay's own units (its rectangle's size), x to the right from the
// left edge, y downwards from the top edge. The mask has one texel per Scale x Scale units; texel row r,
// counted upwards from the bottom of the texture, shows the line at y = height - r texels from the top.
//
// Scale, PointRadius and AlphaRadius are read once, at set-up: on the component's start or its first
// operation, whichever comes first, so a script can set them right after adding the component. Set-up
// takes the raw image on the same object and its rectangle's size, makes the mask (width x height texels,
// 8-bit RGBA, not written until the first render) and sets it as the raw image's material's "_Mask" (a raw
// image without a material of its own gets none: the shared UI material is left alone). Main thread only.
#include <memory>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/assets/Texture2D.h"
#include "engine/ui/Image.h"
#include "widgets/CloudFogGrid.h"

namespace HarlGame {

class CloudFog final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "CloudFog"; }
  // FirstRender's window around its point, in overlay units to each side.
  static constexpr float kFirstWindowHalfWidth = 1200.0f;
  static constexpr float kFirstWindowHalfHeight = 550.0f;
  static constexpr int kProgressiveRows = 2;

  float Scale = 10.0f;
  float PointRadius = 200.0f;
  float AlphaRadius = 400.0f;

  // Indexes a point and grows the dirty rectangle by its square; nothing is drawn yet. A pass under way is
  // finished first (whole, with its upload).
  void AddOpenPoint(glm::vec2 point);
  // Forgets every point; the mask changes at the next render.
  void ClearOpenPoint();
  // Renders the dirty rectangle: now (with the upload) when `immediately`, else over the next frames, three
  // rows a frame (two of them new). Nothing when nothing was added since the last pass.
  void ApplyRender(bool immediately);
  // Renders a window of 2400 x 1100 units around the point now (moved inwards where an edge cuts it) and
  // uploads, then starts a pass over the whole mask spread over about ten frames.
  void FirstRender(glm::vec2 point);
  // The per-frame step: one slice of the pass under way, if any.
  void Step();

  Engine::Texture2D* mask() const { return m_texture.Get(); }
  int width() const { return m_width; }
  int height() const { return m_height; }
  bool rendering() const { return m_rendering; }
  // Alpha of texel (x, y), y counted from the top.
  float CalculateAlpha(int x, int y);

  void OnStart() override { SetUp(); }
  void OnUpdate() override { Step(); }
  void OnDestroy() override;

 private:
  friend class Engine::Object;
  CloudFog() = default;

  void SetUp();
  void ResetDirtyRectangle();
  bool DirtyRectangleEmpty() const { return m_endRenderX == 0 || m_endRenderY == 0; }
  void CalculateRenderPoint(glm::vec2 texel);
  // Writes texture rows [firstRow, lastRow] x columns [firstColumn, endColumn) with their alphas.
  void RenderRows(int firstRow, int lastRow, int firstColumn, int endColumn);

  Engine::Handle<Engine::UI::RawImage> m_rawImage;
  Engine::AssetPtr<Engine::Texture2D> m_texture;
  std::unique_ptr<CloudFogGrid> m_grid;
  int m_width = 0;
  int m_height = 0;
  float m_pointRadius = 0.0f;  // in texels
  float m_alphaRadius = 0.0f;
  bool m_rendering = false;
  int m_renderY = 0;
  int m_renderSpeedY = 0;
  int m_startRenderX = 0, m_endRenderX = 0;  // start inclusive, end exclusive
  int m_startRenderY = 0, m_endRenderY = 0;  // both inclusive
};

}  // namespace HarlGame
