// Runs under a display (CTest starts it with xvfb-run): the window mode's frames and events.
#include <SDL2/SDL.h>

#include "RenderFixture.h"
#include "engine/input/Input.h"
#include "engine/render/detail/WindowPlatform.h"

namespace {

using namespace Engine;

class WindowTest : public TestSupport::EngineTest {
 protected:
  WindowTest() { GraphicsDevice::Start({RenderMode::Window, 64, 48, "window test"}); }
  ~WindowTest() override { GraphicsDevice::Stop(); }
};

// Every frame is drawn in a window, and the window shows what the screen target holds.
TEST_F(WindowTest, FramesReachTheWindowAndLookAsHeadless) {
  ASSERT_EQ(GraphicsDevice::mode(), RenderMode::Window);
  auto* object = GameObject::Create("Camera");
  auto* camera = object->AddComponent<Camera>();
  camera->clearFlags = CameraClearFlags::SolidColor;
  camera->backgroundColor = Color{1, 0, 0, 1};
  camera->rect = Rect{0, 0, 0.5f, 1};  // the left half red, the rest the screen's black
  const int before = RenderPipeline::screenFramesDrawn();
  Frame();
  EXPECT_EQ(RenderPipeline::screenFramesDrawn(), before + 1);  // no screenshot asked for, drawn anyway

  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  RenderDetail::ReadWindowPixels(*RenderDetail::Context(), rgba, width, height);
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 48);
  auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4;
    return Color32{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
  };
  EXPECT_EQ(pixel(10, 10), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(pixel(50, 10), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture()->GetPixel(10, 10), (Color32{255, 0, 0, 255}));
}

// The window's mouse events become the engine's input, rows counted from the bottom.
TEST_F(WindowTest, MouseEventsFeedTheInput) {
  // The pointer really moves (the X server reports it), so nothing else overrides the position.
  SDL_WarpMouseInWindow(static_cast<SDL_Window*>(RenderDetail::Context()->window), 10, 5);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 10;
  press.button.y = 5;
  ASSERT_EQ(SDL_PushEvent(&press), 1);
  Frame();
  Frame();  // the input stage may publish before the window's events were taken
  EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 42));
  EXPECT_TRUE(Input::GetMouseButton(0));
}

}  // namespace
