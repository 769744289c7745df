/*
 * Keeps a registry of enabled canvases, resolves how they nest, and fits root screen-space
 * canvases to the screen or their camera. Enabling a canvas appends it to the registry and
 * disabling removes it, so registry order breaks ties in draw order. Nesting is not stored: each
 * query climbs the transforms again, so it follows reparenting and disabling at once. Linking this
 * code also registers the layout step and the drawing passes.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasBatcher.h"
#include "engine/ui/CanvasDrawing.h"

namespace Engine {

namespace {
// Whoever uses canvases links this file, and with it the layout step that batches them every frame and the
// render passes that draw them.
const bool kInstalled = [] {
  FrameLoop::InstallStage(FrameStage::Layout, "UI layout", &UI::CanvasBatcher::RunLayoutStep);
  UI::CanvasDrawing::Install();
  return true;
}();

// Enabled canvases in the order they were enabled.
std::vector<Handle<Canvas>>& Registry() {
  static std::vector<Handle<Canvas>> canvases;
  return canvases;
}
}  // namespace

// Answers from the root's field, so a mode set on a nested canvas has no effect until that canvas
// becomes a root.
CanvasRenderMode Canvas::renderMode() const {
  const Canvas* parent = ParentCanvas();
  return parent != nullptr ? const_cast<Canvas*>(parent)->rootCanvas()->m_renderMode : m_renderMode;
}

float Canvas::scaleFactor() const {
  const Canvas* parent = ParentCanvas();
  return parent != nullptr ? const_cast<Canvas*>(parent)->rootCanvas()->m_scaleFactor : m_scaleFactor;
}

void Canvas::SetScaleFactor(float factor) {
  // Zero, negative and NaN factors all fail the comparison and become 1, so FitToScreen never
  // divides by zero here.
  m_scaleFactor = factor > 0.0f ? factor : 1.0f;
}

Canvas* Canvas::ParentCanvas() const {
  const Transform* transform = GetTransform();
  // The search starts at the parent transform, otherwise a canvas would find itself and never be a
  // root.
  return transform != nullptr ? Of(transform->GetParent()) : nullptr;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  while (Canvas* parent = root->ParentCanvas()) root = parent;
  return root;
}

RectTransform* Canvas::rectTransform() const {
  return dynamic_cast<RectTransform*>(GetTransform());
}

Canvas* Canvas::Of(const Transform* element) {
  for (const Transform* t = element; t != nullptr; t = t->GetParent()) {
    for (Component* component : t->GetGameObject()->Components()) {
      auto* canvas = dynamic_cast<Canvas*>(component);
      // A disabled canvas is passed over, so its elements belong to the next enabled canvas above
      // it.
      if (canvas != nullptr && canvas->IsActiveAndEnabled()) return canvas;
    }
  }
  return nullptr;
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
  std::vector<Canvas*> result;
  for (const auto& handle : Registry()) {
    if (Canvas* canvas = handle.Get(); canvas != nullptr && canvas->IsActiveAndEnabled())
      result.push_back(canvas);
  }
  return result;
}

void Canvas::DrawingCanvasesInOrder(std::vector<Canvas*>& out) {
  out.clear();
  for (const auto& handle : Registry()) {
    Canvas* canvas = handle.Get();
    if (canvas != nullptr && canvas->IsActiveAndEnabled() && canvas->DrawsOnItsOwn()) out.push_back(canvas);
  }
  // An insertion sort: stable without the buffer a library stable sort allocates every frame.
  for (std::size_t i = 1; i < out.size(); ++i) {
    // The strict comparison never swaps equal orders, so the canvas enabled first stays first:
    // orders 2, 0, 2, 1 become 0, 1, 2, 2 with the two 2s in their old sequence.
    for (std::size_t k = i; k > 0 && out[k]->m_sortingOrder < out[k - 1]->m_sortingOrder; --k)
      std::swap(out[k], out[k - 1]);
  }
}

Camera* Canvas::worldCamera() const {
  return m_worldCamera.Get();
}

void Canvas::SetWorldCamera(Camera* camera) {
  m_worldCamera = Handle<Camera>(camera);
}

Camera* Canvas::EventCamera() const {
  const CanvasRenderMode mode = renderMode();
  Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
  if (mode == CanvasRenderMode::ScreenSpaceOverlay) return nullptr;
  // The camera comes from the root, like the mode. It may be null here, which gives the same
  // answer as an overlay; only world space falls back to the main camera.
  if (mode == CanvasRenderMode::ScreenSpaceCamera) return root->worldCamera();
  return root->worldCamera() != nullptr ? root->worldCamera() : Camera::main();
}

void Canvas::FitToScreen() {
  RectTransform* rect = rectTransform();
  if (rect == nullptr || !isRootCanvas() || m_renderMode == CanvasRenderMode::WorldSpace) return;
  const glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  // A 1920 by 1080 screen at scale factor 2 gives a rectangle of 960 by 540 units.
  const glm::vec2 size = screen / m_scaleFactor;
  Camera* camera = m_renderMode == CanvasRenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
  if (camera != nullptr) {
    // In front of the camera, filling its view at planeDistance.
    if (rect->anchorMin() != glm::vec2(0.0f)) rect->SetAnchorMin(glm::vec2(0.0f));
    if (rect->anchorMax() != glm::vec2(0.0f)) rect->SetAnchorMax(glm::vec2(0.0f));
    if (rect->sizeDelta() != size) rect->SetSizeDelta(size);
    const Transform* eye = camera->GetTransform();
    const float viewHeight =
        camera->orthographic ? 2.0f * camera->orthographicSize
                             : 2.0f * m_planeDistance * std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    // World units per canvas unit. At plane distance 100 and a 60 degree field of view the view is
    // about 115.5 high, so 540 canvas units give about 0.214.
    const float unit = viewHeight / size.y;
    const glm::vec3 centre = eye->GetPosition() + eye->Forward() * m_planeDistance;
    const glm::quat rotation = eye->GetRotation();
    // The transform sits at the pivot, not the centre, so the pivot's distance from the middle is
    // scaled and turned with the camera. A pivot of (0.5, 0.5) needs no offset.
    const glm::vec3 pivotOffset = rotation * glm::vec3((rect->pivot() - glm::vec2(0.5f)) * size * unit, 0.0f);
    rect->SetParent(nullptr);
    rect->localPosition = centre + pivotOffset;
    rect->localRotation = rotation;
    rect->localScale = glm::vec3(unit, unit, unit);
    return;
  }
  // Only real changes touch the transform, so an unchanged screen leaves every version as it was.
  if (rect->anchorMin() != glm::vec2(0.0f)) rect->SetAnchorMin(glm::vec2(0.0f));
  if (rect->anchorMax() != glm::vec2(0.0f)) rect->SetAnchorMax(glm::vec2(0.0f));
  if (rect->sizeDelta() != size) rect->SetSizeDelta(size);
  // World space is screen pixels here, so a centred pivot on a 1920 by 1080 screen lands at (960,
  // 540).
  const glm::vec3 position(screen * rect->pivot(), 0.0f);
  const glm::vec3 scale(m_scaleFactor, m_scaleFactor, 1.0f);
  if (rect->localPosition != position || rect->localScale != scale ||
      rect->localRotation != glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
    rect->localPosition = position;
    rect->localScale = scale;
    rect->localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    rect->MarkChanged();
  }
}

void Canvas::OnEnable() {
  (void)kInstalled;
  auto& registry = Registry();
  // Clears handles of destroyed canvases before appending, so the registry does not gather dead
  // entries.
  std::erase_if(registry, [](const Handle<Canvas>& h) { return !h; });
  registry.push_back(Handle<Canvas>(this));
}

void Canvas::OnDisable() {
  std::erase_if(Registry(), [this](const Handle<Canvas>& h) { return !h || h.Get() == this; });
}

}  // namespace Engine
