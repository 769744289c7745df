#pragma once
// The frame's rendering, run by the frame loop after late update and before the end of the frame:
//
//   1. cameras with a target texture render every frame, in depth order;
//   2. the screen is drawn when its pixels are needed: always in a window, in headless mode only in a frame
//      that asked for it (a screenshot, RequestScreenFrame). Then every screen camera renders in depth
//      order, each followed by the camera passes, then the overlay passes draw over everything;
//   3. screenshots of the frame are written; a window shows the frame.
//
// The frame loop's render stage runs it, after the layout stage (UI rebuilds).
//
// Camera passes and overlay passes are how the UI draws its canvases: a camera pass runs after a camera's
// renderers with that camera's view-projection and target bound; an overlay pass runs once per drawn screen
// with the screen bound and a projection in screen pixels (origin at the bottom left). Passes outlive
// FrameLoop::Reset; remove them with RemovePass. Main thread only.
#include <functional>

#include <glm/glm.hpp>

namespace Engine {

class Camera;

class RenderPipeline {
 public:
  using CameraPass = std::function<void(Camera& camera, const glm::mat4& viewProjection)>;
  using OverlayPass = std::function<void(const glm::mat4& pixelProjection)>;

  // Registers the built-in shaders and installs the render stage (and the window's event step) in the frame
  // loop. GraphicsDevice::Start calls it.
  static void Install();

  static int AddCameraPass(CameraPass pass);
  static int AddOverlayPass(OverlayPass pass);
  static void RemovePass(int id);

  // Renders one camera into its target now.
  static void RenderCamera(Camera& camera);
  // Draws the whole screen (every screen camera, then the overlays) now.
  static void RenderScreen();
  // Asks for the screen to be drawn in this frame (between frames: the next one); headless mode draws it
  // only on request.
  static void RequestScreenFrame();
  // Number of times the screen was drawn (tests, benchmarks).
  static int screenFramesDrawn();

  // The render step itself.
  static void RenderFrame();
  // Frees the pipeline's own GPU objects and the storage of every render texture (device shutdown).
  static void ReleaseGpuObjects();
};

}  // namespace Engine
