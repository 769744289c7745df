#pragma once
// Draws the canvases' batches through the renderer: overlay canvases in the renderer's overlay pass (in
// screen pixels, after every camera), camera canvases in their camera's pass, world-space canvases in the
// pass of every camera whose culling mask holds their layer; each in canvas draw order. A canvas's draw
// list is rebuilt only when its batch changed. Clip rectangles become scissor rectangles (overlay canvases);
// stencil masks become stencil steps.
// Main thread only.
namespace Engine::UI {

class CanvasDrawing {
 public:
  // Adds the render passes once per process.
  static void Install();
  // Canvases drawn since the process started (tests).
  static int drawnCount();
};

}  // namespace Engine::UI
