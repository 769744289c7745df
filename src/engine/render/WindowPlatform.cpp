/*
 * Ties a GpuContext to an SDL window. OpenWindow stores the window and its GL context as untyped
 * pointers that the other functions cast back, so it must succeed before they are called. The
 * screen target is a framebuffer of its own: CopyScreenToWindow blits it into the back buffer,
 * which PresentWindow swaps to the front and ReadWindowPixels reads back. PumpWindowEvents drains
 * SDL's queue into the engine's input, turning positions into bottom-up rows on the way.
 */
#include "engine/render/detail/WindowPlatform.h"

#include <SDL2/SDL.h>

#include <vector>

#include <fmt/format.h>

#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/input/Input.h"

namespace Engine::RenderDetail {

namespace {
SDL_Window* WindowOf(GpuContext& context) {
  return static_cast<SDL_Window*>(context.window);
}

// SDL counts rows from the top; the engine from the bottom.
glm::vec2 EnginePoint(GpuContext& context, float x, float y) {
  // With a screen 600 rows high, SDL's row 0 becomes 599 and its row 599 becomes 0.
  return {x, static_cast<float>(context.screen.height) - 1.0f - y};
}
}  // namespace

// Each failure undoes the steps before it and throws. `context` is written only at the end, so a
// throw leaves it unchanged.
void OpenWindow(GpuContext& context, const GraphicsOptions& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw Error(fmt::format("SDL cannot start its video: {}", SDL_GetError()));
  // SDL applies these attributes when it creates the window and the context, so they have to be
  // set before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window =
      SDL_CreateWindow(options.windowTitle.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       options.width, options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw Error(fmt::format("SDL cannot open a window: {}", SDL_GetError()));
  }
  SDL_GLContext glContext = SDL_GL_CreateContext(window);
  if (glContext == nullptr) {
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw Error(fmt::format("SDL gives no OpenGL ES 3.0 context: {}", SDL_GetError()));
  }
  SDL_GL_MakeCurrent(window, glContext);
  SDL_GL_SetSwapInterval(0);  // the frame loop paces frames
  context.window = window;
  context.glContext = glContext;
}

// Only the window changes here; the screen target keeps its size, and the blit scales between the
// two.
void ResizeWindow(GpuContext& context, int width, int height) {
  SDL_SetWindowSize(WindowOf(context), width, height);
}

void CloseWindow(GpuContext& context) {
  // Goes in the reverse order of OpenWindow: the context, its window, then the video subsystem
  // that was started for them.
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context.glContext));
  SDL_DestroyWindow(WindowOf(context));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  context.window = nullptr;
  context.glContext = nullptr;
}

namespace {
void CopyScreenToWindow(GpuContext& context, int& width, int& height) {
  // The drawable size is in pixels, the unit the blit needs. Linear filtering smooths the picture
  // when this size differs from the screen target's.
  SDL_GL_GetDrawableSize(WindowOf(context), &width, &height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, context.screen.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // An enabled scissor test would clip the blit to its rectangle.
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, context.screen.width, context.screen.height, 0, 0, width, height,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // The GL calls above bypass GlState, so its record of the bindings no longer matches and has to
  // be reset.
  context.state.Reset();
}
}  // namespace

void PresentWindow(GpuContext& context) {
  int width = 0, height = 0;
  CopyScreenToWindow(context, width, height);
  SDL_GL_SwapWindow(WindowOf(context));
}

void ReadWindowPixels(GpuContext& context, std::vector<std::uint8_t>& rgba, int& width, int& height) {
  CopyScreenToWindow(context, width, height);
  // Framebuffer 0 still holds the copied picture because no swap has happened since; after a swap
  // the back buffer's content is undefined.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  // Alignment 1 means rows without padding, which matches the buffer of width * height * 4 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  context.state.Reset();
}

void PumpWindowEvents(GpuContext& context) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        Application::Quit();
        break;
      case SDL_MOUSEMOTION:
        InputFeed::SetMousePosition(
            EnginePoint(context, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // SDL's left, middle, right are the engine's 0, 2, 1.
        const int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                           : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                     : 2;
        // The position goes in before the button, so the press or release is recorded with the
        // pointer already where it happened.
        InputFeed::SetMousePosition(
            EnginePoint(context, static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        InputFeed::SetMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL:
        InputFeed::AddScroll(event.wheel.preciseY);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        Input::SetTouchSupported(true);
        // SDL gives finger positions as fractions of the window: x = 0.25 on a screen 800 wide
        // becomes 200.
        const float x = event.tfinger.x * static_cast<float>(context.screen.width);
        const float y = event.tfinger.y * static_cast<float>(context.screen.height);
        // A movement only needs its vertical sign flipped; the height offset of EnginePoint
        // cancels out in a difference.
        const glm::vec2 delta{event.tfinger.dx * static_cast<float>(context.screen.width),
                              -event.tfinger.dy * static_cast<float>(context.screen.height)};
        const TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
        // InputFeed takes the whole list of touches, so this copies the current one, changes the
        // entry of one finger and hands it back.
        std::vector<Touch> touches = Input::touches();
        // Finished touches go first, so a finger id that comes down again starts a new entry.
        std::erase_if(touches, [](const Touch& t) {
          return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        });
        const int finger = static_cast<int>(event.tfinger.fingerId);
        auto found = std::find_if(touches.begin(), touches.end(),
                                  [finger](const Touch& t) { return t.fingerId == finger; });
        Touch touch{finger, EnginePoint(context, x, y), delta, phase};
        // A finger already in the list has its entry replaced, which keeps one entry per finger
        // id.
        if (found != touches.end()) {
          *found = touch;
        } else {
          touches.push_back(touch);
        }
        InputFeed::SetTouches(std::move(touches));
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace Engine::RenderDetail
