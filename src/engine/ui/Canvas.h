#pragma once
// A canvas: the root of a tree of UI elements that is laid out, batched and drawn together.
//
// Screen-space overlay: the canvas covers the screen; its rectangle is the screen divided by the scale
// factor, so one canvas unit is scaleFactor pixels and world space is screen pixels; it draws after every
// camera. Screen-space camera: the same rectangle, placed planeDistance in front of its camera, filling its
// view and drawn by it (an overlay while it has no camera). World space: the rectangle is what its
// transform says, drawn by every camera whose culling mask holds its layer (pointer events through the
// world camera, else the main camera). A
// canvas below another canvas is nested: it takes its root's mode, and draws in its parent's order unless it
// overrides the sorting. Root canvases draw, and take pointer events, in sortingOrder (higher on top). Main
// thread.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/CanvasBatch.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

class Camera;
namespace UI {
class CanvasBatcher;
}

// Scripts see it as Engine.RenderMode.
enum class CanvasRenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas final : public Behaviour {
 public:
  const char* TypeName() const override { return "Canvas"; }

  CanvasRenderMode renderMode() const;  // a nested canvas reports its root's
  void SetRenderMode(CanvasRenderMode mode) { m_renderMode = mode; }
  int sortingOrder() const { return m_sortingOrder; }
  void SetSortingOrder(int order) { m_sortingOrder = order; }
  bool overrideSorting() const { return m_overrideSorting; }
  void SetOverrideSorting(bool value) { m_overrideSorting = value; }
  float planeDistance() const { return m_planeDistance; }
  void SetPlaneDistance(float distance) { m_planeDistance = distance; }
  Camera* worldCamera() const;
  void SetWorldCamera(Camera* camera);
  // The camera that turns screen points into this canvas's space: null for an overlay.
  Camera* EventCamera() const;
  // Canvas units to pixels; set by a canvas scaler, 1 otherwise. A nested canvas reports its root's.
  float scaleFactor() const;
  void SetScaleFactor(float factor);

  bool isRootCanvas() const { return ParentCanvas() == nullptr; }
  Canvas* rootCanvas();
  // The nearest enabled canvas above this one, or null.
  Canvas* ParentCanvas() const;
  RectTransform* rectTransform() const;

  // The canvas of a UI element: the nearest enabled canvas on it or above it; null when there is none.
  static Canvas* Of(const Transform* element);
  // Every enabled, active canvas, in the order they were enabled.
  static std::vector<Canvas*> ActiveCanvases();
  // The canvases that draw on their own — roots, and nested canvases that override the sorting — in draw
  // order: sortingOrder, then the order they were enabled. Into `out` (cleared; no allocation once grown).
  static void DrawingCanvasesInOrder(std::vector<Canvas*>& out);
  bool DrawsOnItsOwn() const { return isRootCanvas() || m_overrideSorting; }

  // What the last layout step batched (for a canvas that draws on its own).
  const UI::CanvasBatch& batch() const { return m_batch; }
  const std::vector<UI::UIDrawEntry>& drawEntries() const { return m_entries; }

  // Puts a root screen-space canvas's rectangle over the screen, or in front of its camera (the layout step
  // before the frame renders).
  void FitToScreen();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Object;
  Canvas() = default;

  CanvasRenderMode m_renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  int m_sortingOrder = 0;
  bool m_overrideSorting = false;
  float m_planeDistance = 100.0f;
  float m_scaleFactor = 1.0f;
  Handle<Camera> m_worldCamera;
  std::vector<UI::UIDrawEntry> m_entries;
  std::vector<UI::UIDrawEntry> m_previousEntries;
  UI::CanvasBatch m_batch;
  friend class UI::CanvasBatcher;
};

}  // namespace Engine
