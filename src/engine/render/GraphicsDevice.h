#pragma once
// The graphics device: the one OpenGL ES 3.0 context of the process and its modes.
//
//   Headless  EGL on Mesa's surfaceless platform, drawing into an off-screen screen target; a frame is drawn
//             only when something needs its pixels (a screenshot, a camera with a target texture, Render()).
//   Window    an SDL2 window with a GLES context; every frame is drawn and shown, and the window's mouse,
//             touch and keyboard events feed the engine's input.
//   None      no GPU at all; operations that need pixels throw InvalidOperationError saying rendering is off.
//
// Both drawing modes render into the same off-screen screen target (the window shows a copy), so a frame
// looks the same in both. Start() also installs the render step into the frame loop; calling it again
// re-installs the step and resizes the screen (FrameLoop::Reset drops the steps). The context lives on the
// main thread and nothing else may call GL.
#include <string>

namespace Engine {

enum class RenderMode { None, Headless, Window };

struct GraphicsOptions {
  RenderMode mode = RenderMode::Headless;
  int width = 1280;
  int height = 720;
  std::string windowTitle = "harlhost";
};

class GraphicsDevice {
 public:
  // Throws Engine::Error when the mode's context cannot be made. Sets Screen's resolution.
  static void Start(const GraphicsOptions& options);
  // Releases every GPU object and the context; later operations behave as with RenderMode::None.
  static void Stop();

  static RenderMode mode();
  // True while a context exists (Headless or Window).
  static bool IsRendering();
  // Throws InvalidOperationError("<operation> needs rendering, but rendering is off") without a context.
  static void RequireRendering(const char* operation);
  // The GL renderer and version strings ("llvmpipe ... | OpenGL ES 3.2 ..."); empty without a context.
  static std::string Description();

  // Draw calls issued since the last BeginFrameStats (benchmarks and tests).
  static int drawCalls();
  static void ResetDrawCalls();
};

}  // namespace Engine
