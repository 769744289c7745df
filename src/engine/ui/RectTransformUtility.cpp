#include "engine/ui/RectTransformUtility.h"

#include <cmath>

namespace Engine {

std::optional<glm::vec3> RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                                                  glm::vec2 screenPoint) {
  const glm::vec3 origin(screenPoint, 0.0f);
  const glm::vec3 direction(0.0f, 0.0f, 1.0f);
  const glm::vec3 planePoint = rect.GetPosition();
  const glm::vec3 normal = rect.GetRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  const float facing = glm::dot(normal, direction);
  if (std::abs(facing) < 1e-6f) return std::nullopt;
  const float distance = glm::dot(planePoint - origin, normal) / facing;
  return origin + direction * distance;
}

std::optional<glm::vec2> RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                                                  glm::vec2 screenPoint) {
  const auto world = ScreenPointToWorldPointInRectangle(rect, screenPoint);
  if (!world) return std::nullopt;
  return glm::vec2(rect.InverseTransformPoint(*world));
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screenPoint) {
  const auto local = ScreenPointToLocalPointInRectangle(rect, screenPoint);
  return local && rect.rect().Contains(*local);
}

glm::vec2 RectTransformUtility::WorldToScreenPoint(const glm::vec3& world) {
  return glm::vec2(world);
}

}  // namespace Engine
