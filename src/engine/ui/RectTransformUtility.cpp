/*
 * Maps screen points onto UI rectangles by meeting a view ray with the rectangle's plane. The
 * world-space point is found first, then taken into the rectangle's own space, where the
 * containment test is made. A failed intersection passes through each step as an empty result, and
 * containment then reports false.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace Engine {

std::optional<glm::vec3> RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                                                  glm::vec2 screenPoint,
                                                                                  const Camera* camera) {
  glm::vec3 origin(screenPoint, 0.0f);
  glm::vec3 direction(0.0f, 0.0f, 1.0f);
  if (camera != nullptr) {
    const Ray ray = camera->ScreenPointToRay(glm::vec3(screenPoint, 0.0f));
    origin = ray.origin;
    direction = ray.direction;
  }
  const glm::vec3 planePoint = rect.GetPosition();
  const glm::vec3 normal = rect.GetRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  const float facing = glm::dot(normal, direction);
  // A ray nearly parallel to the plane has no usable meeting point, and the division below would
  // blow up.
  if (std::abs(facing) < 1e-6f) return std::nullopt;
  // The distance may be negative: without a camera the ray starts at z = 0, and a rectangle at z =
  // -5 is still met, at distance -5.
  const float distance = glm::dot(planePoint - origin, normal) / facing;
  return origin + direction * distance;
}

std::optional<glm::vec2> RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                                                  glm::vec2 screenPoint,
                                                                                  const Camera* camera) {
  const auto world = ScreenPointToWorldPointInRectangle(rect, screenPoint, camera);
  if (!world) return std::nullopt;
  return glm::vec2(rect.InverseTransformPoint(*world));
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screenPoint,
                                                        const Camera* camera) {
  const auto local = ScreenPointToLocalPointInRectangle(rect, screenPoint, camera);
  // Testing in local space lets rotated and scaled rectangles use the plain, axis-aligned rect().
  return local && rect.rect().Contains(*local);
}

glm::vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const glm::vec3& world) {
  return camera != nullptr ? glm::vec2(camera->WorldToScreenPoint(world)) : glm::vec2(world);
}

Camera* RectTransformUtility::EventCameraOf(const Transform* element) {
  const Canvas* canvas = Canvas::Of(element);
  return canvas != nullptr ? canvas->EventCamera() : nullptr;
}

}  // namespace Engine
