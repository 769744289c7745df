/*
 * Screenshot requests collect in one static list, each with a frame number and a path, until the
 * render step settles them. WritePending reads the screen once, encodes it once and writes that
 * PNG to every due path; FailPending reports the due paths as errors instead. Both then erase the
 * due requests and leave those for later frames queued. CaptureScreenshotAsTexture bypasses the
 * list: it renders at once and hands the texture to its caller.
 */
#include "engine/render/ScreenCapture.h"

#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Time.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/detail/GpuContext.h"

namespace Engine {

namespace {
struct Request {
  int frame;
  std::string path;
};

std::vector<Request>& Requests() {
  static std::vector<Request> requests;
  return requests;
}

// Clears the active render texture so that the read comes from the screen, then restores the
// previous one for whoever was drawing. The caller has to dispose of the new texture.
Texture2D* ReadScreen() {
  RenderTexture* previous = RenderTexture::active();
  RenderTexture::SetActive(nullptr);
  Texture2D* texture = Object::Create<Texture2D>("Screenshot", Screen::width(), Screen::height());
  texture->ReadPixels(RectInt{0, 0, Screen::width(), Screen::height()}, 0, 0);
  RenderTexture::SetActive(previous);
  return texture;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& png) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open leaves the stream failed and makes write do nothing, so this one check covers
  // both steps.
  if (!out) Console::Error(fmt::format("The screenshot '{}' could not be written", path));
}
}  // namespace

void ScreenCapture::CaptureScreenshot(std::string path) {
  CaptureAtFrame(Time::frameCount(), std::move(path));
}

void ScreenCapture::CaptureAtFrame(int frame, std::string path) {
  Requests().push_back(Request{frame, std::move(path)});
}

Texture2D* ScreenCapture::CaptureScreenshotAsTexture() {
  RenderDetail::RequireContext("ScreenCapture.CaptureScreenshotAsTexture");
  RenderPipeline::RenderScreen();
  return ReadScreen();
}

bool ScreenCapture::HasPending() {
  const int frame = Time::frameCount();
  for (const Request& request : Requests()) {
    // Past frames count as due too: a request for frame 3 made during frame 5 is served in frame
    // 5.
    if (request.frame <= frame) return true;
  }
  return false;
}

void ScreenCapture::WritePending() {
  const int frame = Time::frameCount();
  auto& requests = Requests();
  if (!HasPending()) return;
  Texture2D* screen = ReadScreen();
  const std::vector<std::uint8_t> png = screen->EncodeToPNG();
  Object::DestroyImmediate(screen);
  for (const Request& request : requests) {
    if (request.frame <= frame) Write(request.path, png);
  }
  // Uses the same `frame` as the loop above, so exactly the handled requests go. One whose file
  // could not be written is not retried.
  std::erase_if(requests, [frame](const Request& request) { return request.frame <= frame; });
}

void ScreenCapture::FailPending() {
  const int frame = Time::frameCount();
  auto& requests = Requests();
  for (const Request& request : requests) {
    if (request.frame <= frame)
      Console::Error(fmt::format("The screenshot '{}' needs rendering, but rendering is off", request.path));
  }
  std::erase_if(requests, [frame](const Request& request) { return request.frame <= frame; });
}

void ScreenCapture::Reset() {
  Requests().clear();
}

}  // namespace Engine
