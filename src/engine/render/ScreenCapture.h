#pragma once
// Screenshots: the final image of a frame (after every camera and the overlays) as a PNG file or a
// texture. Pixel row 0 of the screen is its bottom row; PNG files are written top row first. Main thread
// only.
#include <string>

namespace Engine {

class Texture2D;

class ScreenCapture {
 public:
  // Writes the current frame's screen to `path` once the frame is rendered (between frames: the next
  // frame's). With rendering off the request fails then with an error on the console.
  static void CaptureScreenshot(std::string path);
  // Writes the screen of frame `frame` (Time::frameCount; the first frame is 1) to `path`.
  static void CaptureAtFrame(int frame, std::string path);
  // The screen as it is now, drawn now (throws InvalidOperationError when rendering is off).
  static Texture2D* CaptureScreenshotAsTexture();

  // For the render step.
  static bool HasPending();
  static void WritePending();
  static void FailPending();
  static void Reset();
};

}  // namespace Engine
