/*
 * Turns each canvas's batch into a draw list and submits it, with the pixel projection in the
 * overlay pass or with a camera's matrix in a camera pass. Both passes take the canvases in draw
 * order, pick out their own and go through DrawCanvas, which gets the list from a cache shared by
 * the two passes. A cached list is reused as long as the batch's version stands still, so a change
 * to a batch shows only once its version has moved.
 */
#include "engine/ui/CanvasDrawing.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/assets/Material.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderPipeline.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GlyphAtlas.h"

namespace Engine::UI {

namespace {

struct CachedList {
  std::uint64_t version = 0;
  DrawList list;
};

int g_drawn = 0;

// Keyed by the canvas's slot: a canvas destroyed and another made in its slot re-batches from version 0.
std::unordered_map<std::uint64_t, CachedList>& Lists() {
  static std::unordered_map<std::uint64_t, CachedList> lists;
  return lists;
}

// Slot in the high 32 bits and generation in the low ones, so a canvas with a new generation in an
// old slot gets an entry of its own.
std::uint64_t Key(const Canvas& canvas) {
  return (std::uint64_t(canvas.Id().slot) << 32) | canvas.Id().generation;
}

// Rounds outwards so that partly covered pixels stay inside: x 10.4 with width 20.2 spans 10 to
// 31, a width of 21. A negative size becomes 0.
RectInt PixelClip(const Rect& clip) {
  const int x0 = static_cast<int>(std::floor(clip.x));
  const int y0 = static_cast<int>(std::floor(clip.y));
  const int x1 = static_cast<int>(std::ceil(clip.x + clip.width));
  const int y1 = static_cast<int>(std::ceil(clip.y + clip.height));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The write and restore flags are tested before the level, because a command that changes the
// stencil may have a level above 0 too and must not end up as a plain test.
StencilStep StepOf(const UIDrawCommand& command) {
  const auto level = static_cast<std::uint8_t>(command.stencilLevel);
  if (command.writesStencil) return {StencilStep::Op::Write, level, command.visible};
  if (command.restoresStencil) return {StencilStep::Op::Restore, level, false};
  if (command.stencilLevel > 0) return {StencilStep::Op::Test, level, true};
  return {};
}

const DrawList& ListOf(const Canvas& canvas, bool scissors) {
  CachedList& cached = Lists()[Key(canvas)];
  const CanvasBatch& batch = canvas.batch();
  // A new entry starts at version 0, so a matching version alone does not prove that the list was
  // ever built; an empty one is filled again.
  if (cached.version == batch.version && !cached.list.empty()) return cached.list;
  cached.version = batch.version;
  cached.list.Clear();
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  for (const UIDrawCommand& command : batch.commands) {
    const bool stencilOnly = command.writesStencil || command.restoresStencil;
    // An invisible mask stays in, since the elements it masks depend on its stencil step.
    if ((!command.visible && !stencilOnly) || command.indexCount == 0) continue;
    vertices.clear();
    indices.clear();
    for (std::uint32_t i = 0; i < command.vertexCount; ++i) {
      const UIVertex& v = batch.vertices[command.firstVertex + i];
      const Color c = UnpackColor(v.color);
      vertices.push_back({v.position, glm::vec3(0.0f, 0.0f, -1.0f), v.uv0, ToColor32(c)});
    }
    // Batch indices count from the start of the whole batch, but each Add passes only this
    // command's vertices: index 10 with firstVertex 8 becomes 2.
    for (std::uint32_t i = 0; i < command.indexCount; ++i)
      indices.push_back(batch.indices[command.firstIndex + i] - command.firstVertex);
    const RectInt clip = PixelClip(command.clip);
    cached.list.Add(vertices, indices, command.material.Get(), command.texture.Get(),
                    scissors && command.clipped ? &clip : nullptr, StepOf(command));
  }
  return cached.list;
}

void DrawCanvas(const Canvas& canvas, const glm::mat4& projection, bool scissors) {
  const DrawList& list = ListOf(canvas, scissors);
  if (list.empty()) return;
  Draw::Submit(list, projection);
  ++g_drawn;
}

std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

void DrawOverlays(const glm::mat4& pixelProjection) {
  Canvas::DrawingCanvasesInOrder(Canvases());
  for (Canvas* canvas : Canvases()) {
    // A camera-mode canvas without an event camera is drawn here as well. World-space canvases are
    // left to the camera pass even when they have none.
    if (canvas->EventCamera() == nullptr && canvas->renderMode() != CanvasRenderMode::WorldSpace)
      DrawCanvas(*canvas, pixelProjection, true);
  }
}

void DrawForCamera(Camera& camera, const glm::mat4& viewProjection) {
  Canvas::DrawingCanvasesInOrder(Canvases());
  for (Canvas* canvas : Canvases()) {
    const CanvasRenderMode mode = canvas->renderMode();
    // A nested canvas follows its root's camera. For world space the layer picks one bit of the
    // mask: layer 5 tests bit value 32.
    const bool mine = mode == CanvasRenderMode::ScreenSpaceCamera
                          ? canvas->rootCanvas()->worldCamera() == &camera
                      : mode == CanvasRenderMode::WorldSpace
                          ? (camera.cullingMask & (1 << canvas->GetGameObject()->GetLayer())) != 0
                          : false;
    if (mine) DrawCanvas(*canvas, viewProjection, false);
  }
}

}  // namespace

void CanvasDrawing::Install() {
  static const bool installed = [] {
    RenderPipeline::AddOverlayPass(&DrawOverlays);
    RenderPipeline::AddCameraPass(&DrawForCamera);
    return true;
  }();
  (void)installed;
}

int CanvasDrawing::drawnCount() {
  return g_drawn;
}

}  // namespace Engine::UI
