/*
 * Draws a frame: cameras with a target texture first, then the screen with its cameras and
 * overlays, then screenshots and the window. RenderFrame decides what is needed and fills the
 * shared camera list, which DrawScreen reads and so must find up to date. RenderCamera does the
 * work for one camera: it collects items from the renderers, sorts them, and submits quads in
 * batches between the renderers that draw directly. The item list and the batch are shared by all
 * cameras and refilled for each one.
 */
#include "engine/render/RenderPipeline.h"

#include <algorithm>
#include <vector>

#include "engine/Application.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/assets/Shader.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/detail/GpuContext.h"
#include "engine/render/detail/WindowPlatform.h"

namespace Engine {

namespace {

struct PipelineState {
  std::vector<std::pair<int, RenderPipeline::CameraPass>> cameraPasses;
  std::vector<std::pair<int, RenderPipeline::OverlayPass>> overlayPasses;
  int nextPassId = 1;
  bool screenRequested = false;
  int screenFramesDrawn = 0;
  // Reused every frame so that a steady frame allocates nothing.
  std::vector<Camera*> cameras;
  std::vector<RenderItem> items;
  DrawList batch;
};

PipelineState& State() {
  static PipelineState state;
  return state;
}

constexpr int kTransparentQueue = 2500;

// Gives a total order, ending in renderer slot and sub-mesh, because std::sort may swap equal
// items and overlapping draws could then flicker between frames.
bool DrawsBefore(const RenderItem& a, const RenderItem& b) {
  const bool aOpaque = a.queue < kTransparentQueue;
  const bool bOpaque = b.queue < kTransparentQueue;
  if (aOpaque != bOpaque) return aOpaque;
  if (a.queue != b.queue) return a.queue < b.queue;
  if (aOpaque) {
    // Grouping by material saves state changes; within a material, nearer items go first so that
    // the depth test can reject what they hide.
    if (a.material != b.material) return a.material->Id().slot < b.material->Id().slot;
    if (a.distance != b.distance) return a.distance < b.distance;
  } else {
    // Blending needs far items first, but sortingOrder outranks distance: order 0 at distance 2
    // draws before order 1 at distance 9.
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.distance != b.distance) return a.distance > b.distance;
    if (a.material != b.material) return a.material->Id().slot < b.material->Id().slot;
  }
  if (a.renderer != b.renderer) return a.renderer->Id().slot < b.renderer->Id().slot;
  return a.subMesh < b.subMesh;
}

void Clear(const Camera& camera) {
  if (camera.clearFlags == CameraClearFlags::Nothing) return;
  auto& state = RenderDetail::Context()->state;
  const RectInt pixels = camera.pixelRect();
  // glClear ignores the viewport but obeys the scissor, so this confines the clear to the camera's
  // rectangle.
  state.Scissor(&pixels);
  // The write masks also apply to glClear; a mask left off by an earlier draw would keep old depth
  // or stencil values.
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  GLbitfield mask = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  if (camera.clearFlags == CameraClearFlags::SolidColor || camera.clearFlags == CameraClearFlags::Skybox) {
    const Color& c = camera.backgroundColor;
    glClearColor(c.r, c.g, c.b, c.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  glClear(mask);
  // The masks above were set by direct GL calls, past the state object, so it is reset before
  // anyone relies on it again.
  state.Reset();
}

void UpdateGlobals() {
  const float t = Time::time();
  Shader::SetGlobalVector("_Time", glm::vec4(t, std::sin(t), std::cos(t), Time::deltaTime()));
  const auto w = static_cast<float>(Screen::width());
  const auto h = static_cast<float>(Screen::height());
  // The last two parts are the size of a pixel: 1280x720 gives 1/1280 and 1/720.
  Shader::SetGlobalVector("_ScreenParams", glm::vec4(w, h, 1.0f / w, 1.0f / h));
  Shader::SetGlobalColor("_AmbientColor", RenderSettings::ambientLight);
  Shader::SetGlobalColor("_FogColor", RenderSettings::fogColor);
  Shader::SetGlobalFloat("_FogDensity", RenderSettings::fog ? RenderSettings::fogDensity : 0.0f);
}

// Expects state.cameras to be filled by the caller. The whole target is cleared to opaque black
// first, so areas outside each camera's rectangle have defined pixels.
void DrawScreen() {
  PipelineState& state = State();
  RenderDetail::BindTarget(nullptr);
  glDepthMask(GL_TRUE);
  glStencilMask(0xff);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  RenderDetail::Context()->state.Reset();
  for (Camera* camera : state.cameras) {
    if (camera->targetTexture() == nullptr) RenderPipeline::RenderCamera(*camera);
  }
  RenderDetail::BindTarget(nullptr);
  const glm::mat4 pixels = Draw::PixelProjection(Screen::width(), Screen::height());
  for (auto& [id, pass] : state.overlayPasses) {
    pass(pixels);
    // A pass may bind another target, so the screen is bound again for the next one.
    RenderDetail::BindTarget(nullptr);
  }
  ++state.screenFramesDrawn;
}

}  // namespace

void RenderPipeline::Install() {
  BuiltinShaders::Register();
  FrameLoop::InstallStage(FrameStage::Render, "Render", [] { RenderFrame(); });
  FrameLoop::InstallStage(FrameStage::Input, "WindowEvents", [] {
    // The context is looked up on each run, not captured, since it may be gone after a stop or
    // have no window in headless mode.
    if (RenderDetail::GpuContext* live = RenderDetail::Context(); live != nullptr && live->window != nullptr)
      RenderDetail::PumpWindowEvents(*live);
  });
}

int RenderPipeline::AddCameraPass(CameraPass pass) {
  // Both kinds of pass draw ids from one counter, so RemovePass can search both lists without
  // being told the kind. Passes run in the order they were added.
  const int id = State().nextPassId++;
  State().cameraPasses.emplace_back(id, std::move(pass));
  return id;
}

int RenderPipeline::AddOverlayPass(OverlayPass pass) {
  const int id = State().nextPassId++;
  State().overlayPasses.emplace_back(id, std::move(pass));
  return id;
}

// An unknown id removes nothing. A running pass must not add or remove passes, because the lists
// are being walked at that moment.
void RenderPipeline::RemovePass(int id) {
  std::erase_if(State().cameraPasses, [id](const auto& entry) { return entry.first == id; });
  std::erase_if(State().overlayPasses, [id](const auto& entry) { return entry.first == id; });
}

void RenderPipeline::RenderCamera(Camera& camera) {
  RenderDetail::GpuContext& context = RenderDetail::RequireContext("Camera.Render");
  PipelineState& state = State();
  RenderDetail::BindTarget(camera.targetTexture());
  const RectInt pixels = camera.pixelRect();
  if (pixels.width <= 0 || pixels.height <= 0) return;
  context.state.Viewport(pixels.x, pixels.y, pixels.width, pixels.height);
  Clear(camera);
  // Clear() ends by resetting the state object, so the viewport is set once more before drawing.
  context.state.Viewport(pixels.x, pixels.y, pixels.width, pixels.height);

  state.items.clear();
  for (Renderer* renderer : Renderer::All()) {
    if (renderer->IsDestroyPending() || !renderer->IsActiveAndEnabled()) continue;
    const int layer = renderer->GetGameObject()->GetLayer();
    // Bit n of the mask admits layer n: a mask of 0x20 shows layer 5 alone.
    if (((camera.cullingMask >> layer) & 1) == 0) continue;
    renderer->Collect(camera, state.items);
  }
  std::sort(state.items.begin(), state.items.end(), DrawsBefore);

  const glm::mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  state.batch.Clear();
  for (const RenderItem& item : state.items) {
    if (item.renderer->Batches()) {
      item.renderer->Draw(item, viewProjection, state.batch);
      continue;
    }
    // Quads waiting in the batch sort before this item, so they must be drawn first to keep the
    // order.
    Draw::Submit(state.batch, viewProjection);
    state.batch.Clear();
    item.renderer->Draw(item, viewProjection, state.batch);
  }
  Draw::Submit(state.batch, viewProjection);
  state.batch.Clear();
  for (auto& [id, pass] : state.cameraPasses) {
    pass(camera, viewProjection);
    RenderDetail::BindTarget(camera.targetTexture());
    context.state.Viewport(pixels.x, pixels.y, pixels.width, pixels.height);
  }
}

void RenderPipeline::RenderScreen() {
  RenderDetail::RequireContext("Rendering the screen");
  UpdateGlobals();
  Camera::GetAllCameras(State().cameras);
  DrawScreen();
}

void RenderPipeline::RequestScreenFrame() {
  // Stays set until RenderFrame draws the screen; a direct RenderScreen() call does not clear it.
  State().screenRequested = true;
}

int RenderPipeline::screenFramesDrawn() {
  return State().screenFramesDrawn;
}

void RenderPipeline::RenderFrame() {
  // Runs ahead of the early returns so that pooled textures expire even in frames that draw
  // nothing.
  RenderTexture::CollectTemporaries();
  RenderDetail::GpuContext* context = RenderDetail::Context();
  PipelineState& state = State();
  if (context == nullptr) {
    // Without a context no pixels will come, so waiting captures are failed rather than left
    // pending.
    ScreenCapture::FailPending();
    return;
  }
  const bool screenNeeded =
      context->mode == RenderMode::Window || state.screenRequested || ScreenCapture::HasPending();
  // Nothing needs pixels: a headless frame then costs no more than one with rendering off.
  if (!screenNeeded && Camera::targetTextureCameraCount() == 0) return;
  Camera::GetAllCameras(state.cameras);
  bool anyTarget = false;
  for (Camera* camera : state.cameras) anyTarget = anyTarget || camera->targetTexture() != nullptr;
  if (!screenNeeded && !anyTarget) return;

  RenderDetail::SweepCaches();
  UpdateGlobals();
  // Target textures are rendered before the screen, so screen cameras can sample this frame's
  // contents.
  for (Camera* camera : state.cameras) {
    if (camera->targetTexture() != nullptr) RenderCamera(*camera);
  }
  if (!screenNeeded) return;
  // Cleared before drawing, so a request made by a pass during DrawScreen() counts for the next
  // frame.
  state.screenRequested = false;
  DrawScreen();
  ScreenCapture::WritePending();
  if (context->mode == RenderMode::Window) RenderDetail::PresentWindow(*context);
}

void RenderPipeline::ReleaseGpuObjects() {
  RenderTexture::ReleaseAllStorage();
}

}  // namespace Engine
