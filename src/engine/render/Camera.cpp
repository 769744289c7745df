/*
 * Tracks every live camera and converts points between world, viewport and screen space.
 * Constructor and destructor keep a registry in creation order, which the static queries filter
 * down to the active cameras. The conversions all rest on the pixel rectangle, the aspect derived
 * from it, and the view and projection settings, recomputed on each call. Screen conversions go
 * through viewport space, and rays are built from unprojected points.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

namespace {
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> cameras;
  return cameras;
}
std::uint64_t g_nextOrder = 0;
int g_targetCameras = 0;
}  // namespace

Camera::Camera() : m_order(g_nextOrder++) {
  Registry().push_back(this);
}

Camera::~Camera() {
  if (m_target.Get() != nullptr) --g_targetCameras;
  auto& cameras = Registry();
  cameras.erase(std::find(cameras.begin(), cameras.end(), this));
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cameras;
  GetAllCameras(cameras);
  return cameras;
}

// Creation order breaks ties because std::sort does not keep equal elements in place; without it,
// cameras of equal depth could swap between calls.
void Camera::GetAllCameras(std::vector<Camera*>& cameras) {
  cameras.clear();
  for (Camera* camera : Registry()) {
    if (camera->IsActiveAndEnabled() && !camera->IsDestroyPending()) cameras.push_back(camera);
  }
  std::sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->m_order < b->m_order;
  });
}

int Camera::allCamerasCount() {
  return static_cast<int>(allCameras().size());
}

// Walks the registry in creation order and ignores depth, so the oldest active camera wins among
// several with the tag, and also as the fallback.
Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* camera : Registry()) {
    if (!camera->IsActiveAndEnabled() || camera->IsDestroyPending()) continue;
    if (camera->GetGameObject()->CompareTag("MainCamera")) return camera;
    if (first == nullptr) first = camera;
  }
  return first;
}

RenderTexture* Camera::targetTexture() const {
  return m_target.Get();
}

void Camera::SetTargetTexture(RenderTexture* texture) {
  // Must run before m_target changes, since it compares old with new: null to a texture adds 1, a
  // texture to another adds 0, a texture to null subtracts 1.
  g_targetCameras += (texture != nullptr ? 1 : 0) - (m_target.Get() != nullptr ? 1 : 0);
  m_target = texture;
}

int Camera::targetTextureCameraCount() {
  return g_targetCameras;
}

glm::ivec2 Camera::TargetSize() const {
  if (const RenderTexture* target = m_target.Get()) return {target->width(), target->height()};
  return {Screen::width(), Screen::height()};
}

// Rounds the edges and subtracts, instead of rounding the size, so that neighbouring rectangles
// meet without gap or overlap. On a target 101 pixels wide, the left half spans 0 to 51 and the
// right half 51 to 101, giving widths 51 and 50. The edges are clamped to the target first.
RectInt Camera::pixelRect() const {
  const glm::ivec2 size = TargetSize();
  const auto w = static_cast<float>(size.x);
  const auto h = static_cast<float>(size.y);
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f) * w;
  const float y0 = std::clamp(rect.y, 0.0f, 1.0f) * h;
  const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f) * w;
  const float y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f) * h;
  const int left = static_cast<int>(std::lround(x0));
  const int bottom = static_cast<int>(std::lround(y0));
  return {left, bottom, static_cast<int>(std::lround(x1)) - left, static_cast<int>(std::lround(y1)) - bottom};
}

// A rectangle without height gives 1, which avoids a division by zero.
float Camera::aspect() const {
  const RectInt pixels = pixelRect();
  return pixels.height > 0 ? static_cast<float>(pixels.width) / static_cast<float>(pixels.height) : 1.0f;
}

// Uses only position and rotation, so the transform's scale has no effect on the view. The z flip
// comes after the inverse: a point 5 units ahead ends at eye z -5.
glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform* transform = GetTransform();
  const glm::mat4 cameraToWorld =
      glm::translate(glm::mat4(1.0f), transform->GetPosition()) * glm::mat4_cast(transform->GetRotation());
  // The engine looks along +z; GL eye space along -z.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
  const float a = aspect();
  if (orthographic) {
    // The size is half the height, so the width follows the aspect: size 5 at aspect 2 shows 20 by
    // 10 units.
    return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                      nearClipPlane, farClipPlane);
  }
  return glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const glm::vec4 eye = worldToCameraMatrix() * glm::vec4(world, 1.0f);
  const glm::vec4 clip = projectionMatrix() * eye;
  // A point in the plane of a perspective camera has w = 0; the tiny value avoids dividing by
  // zero.
  const float w = clip.w != 0.0f ? clip.w : 1e-20f;
  // z is the eye distance, not the clip depth, and is negative behind the camera.
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -eye.z};
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& viewport) const {
  const RectInt pixels = pixelRect();
  return {static_cast<float>(pixels.x) + viewport.x * static_cast<float>(pixels.width),
          static_cast<float>(pixels.y) + viewport.y * static_cast<float>(pixels.height), viewport.z};
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& screen) const {
  const RectInt pixels = pixelRect();
  const float w = pixels.width > 0 ? static_cast<float>(pixels.width) : 1.0f;
  const float h = pixels.height > 0 ? static_cast<float>(pixels.height) : 1.0f;
  return {(screen.x - static_cast<float>(pixels.x)) / w, (screen.y - static_cast<float>(pixels.y)) / h,
          screen.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

// Undoes the projection by hand because z is a distance in world units, not a depth value. With a
// 60 degree field of view at distance 10, half the height is tan(30°) * 10, about 5.77, so
// viewport y = 1 lies 5.77 units above the centre.
glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  const float nx = viewport.x * 2.0f - 1.0f;
  const float ny = viewport.y * 2.0f - 1.0f;
  const float distance = viewport.z;
  glm::vec4 eye;
  if (orthographic) {
    eye = {nx * orthographicSize * aspect(), ny * orthographicSize, -distance, 1.0f};
  } else {
    const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * distance;
    eye = {nx * halfHeight * aspect(), ny * halfHeight, -distance, 1.0f};
  }
  return glm::vec3(glm::inverse(worldToCameraMatrix()) * eye);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

// The incoming z is ignored; the ray starts on the near plane. Orthographic rays all run parallel
// to the camera's forward axis, while perspective ones take their direction from a second point
// one unit deeper.
Ray Camera::ViewportPointToRay(const glm::vec3& viewport) const {
  const glm::vec3 origin = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  if (orthographic) return Ray(origin, GetTransform()->Forward());
  const glm::vec3 further = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
  return Ray(origin, further - origin);
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::Render() {
  RenderPipeline::RenderCamera(*this);
}

}  // namespace Engine
