/*
 * Owns the single GPU context and controls its lifetime. Start creates a window or headless
 * context, sets up the shared stream buffers and white texture, installs the texture device and
 * sizes the screen framebuffer. Stop undoes this in an order that frees GL objects while the
 * context is still current. The other render code reaches the context through Context(), which is
 * null whenever rendering is off; the query methods rely on that same null.
 */
#include "engine/render/GraphicsDevice.h"

#include <dlfcn.h>
#include <link.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <fmt/format.h>

#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/FrameLoop.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/detail/GpuContext.h"
#include "engine/render/detail/WindowPlatform.h"

namespace Engine {

namespace RenderDetail {
namespace {
// The one owner of the context. Start and Stop hold a reference to this pointer, so it remains
// valid to test after a reset.
std::unique_ptr<GpuContext>& Slot() {
  static std::unique_ptr<GpuContext> context;
  return context;
}

// Both methods dereference Context() without a check. That holds because Start installs the device
// once the slot is filled, and Stop uninstalls it before the slot is emptied.
class DeviceTextures final : public TextureDevice {
 public:
  void Upload(const Texture2D& texture) override { Context()->textures.Upload(texture); }
  void ReadPixels(int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) override {
    GpuContext& context = *Context();
    RenderTexture* active = RenderTexture::active();
    // Reads from the active render texture, or from the screen framebuffer when none is active.
    const Framebuffer& source = active != nullptr ? active->framebuffer() : context.screen;
    context.state.BindFramebuffer(source.fbo);
    // Four bytes per pixel, so 4x2 needs 32. The casts come before the multiplication so that
    // large sizes are not computed in int.
    rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }
};

DeviceTextures g_deviceTextures;

// The GL driver stays mapped until the process ends. Unloading it when the display stops would drop the
// only references to the caches it keeps in its own globals, which leak checkers then report as lost.
void PinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        // The main program is listed with an empty name and is skipped. RTLD_NOLOAD loads nothing
        // new and only finds what is already mapped, while RTLD_NODELETE adds the flag that keeps
        // it there. Returning 0 continues the walk.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// Makes an OpenGL ES 3.0 context current with no surface at all, so drawing has to go to
// framebuffer objects such as the one CreateScreen makes. The extension function is fetched at run
// time and may be absent, which is reported as an error.
void MakeHeadlessContext(GpuContext& context) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) throw Error("EGL lacks eglGetPlatformDisplayEXT: no headless rendering");
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE)
    throw Error(fmt::format("EGL's surfaceless display does not start (error 0x{:x})", eglGetError()));
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext eglContext = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (eglContext == EGL_NO_CONTEXT) {
    eglTerminate(display);
    throw Error(fmt::format("no OpenGL ES 3.0 context without a surface (EGL error 0x{:x})", eglGetError()));
  }
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext);
  // Stored only after success; Stop needs both handles to tear the context down.
  context.eglDisplay = display;
  context.eglContext = eglContext;
}

// The context must still be current, since each of these names is deleted through GL.
void ReleaseGpuObjects(GpuContext& context) {
  RenderPipeline::ReleaseGpuObjects();
  context.textures.Release();
  context.meshes.Release();
  context.programs.Release();
  DestroyFramebuffer(context.screen);
  if (context.streamVao != 0) glDeleteVertexArrays(1, &context.streamVao);
  if (context.streamVbo != 0) glDeleteBuffers(1, &context.streamVbo);
  if (context.streamIbo != 0) glDeleteBuffers(1, &context.streamIbo);
}

void CreateScreen(GpuContext& context, int width, int height) {
  // A repeated Start with an unchanged size keeps the existing framebuffer and its contents.
  if (context.screen.fbo != 0 && context.screen.width == width && context.screen.height == height) return;
  DestroyFramebuffer(context.screen);
  context.screen = CreateFramebuffer(width, height, 24);
}
}  // namespace

GpuContext* Context() {
  return Slot().get();
}
}  // namespace RenderDetail

using RenderDetail::GpuContext;

// Can be called again while running: the same mode only resizes, another mode stops the old
// context first, and None leaves rendering off. A size that is not positive is rejected before
// anything changes.
void GraphicsDevice::Start(const GraphicsOptions& options) {
  if (options.width <= 0 || options.height <= 0)
    throw ArgumentError(fmt::format("screen size {}x{} is not positive", options.width, options.height));
  Screen::SetResolution(options.width, options.height);
  auto& slot = RenderDetail::Slot();
  if (slot && slot->mode != options.mode) Stop();
  if (options.mode != RenderMode::None) {
    if (!slot) {
      // Held locally until creation succeeds, so if opening the window or the headless context
      // throws, the slot stays empty and rendering counts as off.
      auto context = std::make_unique<GpuContext>();
      context->mode = options.mode;
      if (options.mode == RenderMode::Window) {
        RenderDetail::OpenWindow(*context, options);
      } else {
        RenderDetail::MakeHeadlessContext(*context);
      }
      // Runs after the context exists, because only libraries loaded by then can be pinned.
      RenderDetail::PinLoadedLibraries();
      slot = std::move(context);
      slot->textures.Init();
      glGenVertexArrays(1, &slot->streamVao);
      glGenBuffers(1, &slot->streamVbo);
      glGenBuffers(1, &slot->streamIbo);
      // The shared vertex array records the stream index buffer and vertex layout here once, so
      // Blit only has to bind it and refill the buffers.
      glBindVertexArray(slot->streamVao);
      glBindBuffer(GL_ARRAY_BUFFER, slot->streamVbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->streamIbo);
      RenderDetail::DescribeVertexLayout();
      // The white texture and the stream buffers were bound with direct GL calls, so the tracked
      // state starts afresh.
      slot->state.Reset();
      TextureDevice::Install(&RenderDetail::g_deviceTextures);
    }
    RenderDetail::CreateScreen(*slot, options.width, options.height);
    if (options.mode == RenderMode::Window) RenderDetail::ResizeWindow(*slot, options.width, options.height);
  }
  // Reached in every mode, including None.
  RenderPipeline::Install();
}

// Does nothing when no context exists, so repeated calls are harmless.
void GraphicsDevice::Stop() {
  auto& slot = RenderDetail::Slot();
  if (!slot) return;
  RenderDetail::ReleaseGpuObjects(*slot);
  TextureDevice::Install(nullptr);
  if (slot->mode == RenderMode::Window) {
    RenderDetail::CloseWindow(*slot);
  } else {
    auto display = static_cast<EGLDisplay>(slot->eglDisplay);
    // EGL defers destroying a context that is still current, so it is detached from the thread
    // first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(slot->eglContext));
    eglTerminate(display);
  }
  // Comes last because the teardown above still reads the mode and handles from the context.
  slot.reset();
}

RenderMode GraphicsDevice::mode() {
  GpuContext* context = RenderDetail::Context();
  return context != nullptr ? context->mode : RenderMode::None;
}

bool GraphicsDevice::IsRendering() {
  return RenderDetail::Context() != nullptr;
}

// The operation name begins the message, as in "Graphics.Blit needs rendering, but rendering is
// off".
void GraphicsDevice::RequireRendering(const char* operation) {
  if (!IsRendering())
    throw InvalidOperationError(fmt::format("{} needs rendering, but rendering is off", operation));
}

// Gives renderer and version as "renderer | version", or an empty string when rendering is off,
// since glGetString needs a current context.
std::string GraphicsDevice::Description() {
  if (!IsRendering()) return {};
  return fmt::format("{} | {}", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                     reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

// Counts draws since the last ResetDrawCalls on this context; Blit adds one for each pass it
// draws, not for passes it skips.
int GraphicsDevice::drawCalls() {
  GpuContext* context = RenderDetail::Context();
  return context != nullptr ? context->drawCalls : 0;
}

void GraphicsDevice::ResetDrawCalls() {
  if (GpuContext* context = RenderDetail::Context()) context->drawCalls = 0;
}

}  // namespace Engine
