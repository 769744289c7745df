#pragma once
// The UI's layout step, run once per frame after late update and before rendering (a frame stage):
//   1. canvas scalers set their canvas's scale factor; root screen-space canvases cover the screen;
//   2. layout controllers (layout groups, size fitters) run, deepest first;
//   3. every canvas that draws on its own walks its elements in hierarchy order: each active graphic's mesh
//      is regenerated if dirty, masks are applied, and the canvas's batch is rebuilt when anything it draws
//      changed (mesh, world placement, clip, stencil, order).
// Main thread only.
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/ui/Canvas.h"

namespace Engine::UI {

class CanvasBatcher {
 public:
  static void RunLayoutStep();
  // Step 3 for one canvas (tests and benchmarks call it directly).
  static void Batch(Canvas& canvas);
  // Graphics regenerated and batches rebuilt by the last layout step.
  static int LastRegeneratedCount();
  static int LastRebuiltBatchCount();

 private:
  struct WalkState;
  static void Walk(Canvas& canvas, Transform& node, const glm::mat4& parentToWorld, WalkState state);
  static void Rebuild(Canvas& canvas);
};

}  // namespace Engine::UI
