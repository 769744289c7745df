#pragma once
// Conversions between screen points (pixels, origin at the bottom left) and UI rectangles, through the camera
// that shows the rectangle. A null camera means a screen-space overlay canvas, where world space is screen
// space: a screen point looks straight along +z. Main thread only.
#include <optional>

#include <glm/glm.hpp>

#include "engine/ui/RectTransform.h"

namespace Engine {

class Camera;

class RectTransformUtility {
 public:
  // The screen point on the rectangle's plane, in the rectangle's own space; none when the view ray is
  // parallel to the plane.
  static std::optional<glm::vec2> ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                                     glm::vec2 screenPoint,
                                                                     const Camera* camera = nullptr);
  // The same in world space.
  static std::optional<glm::vec3> ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                                     glm::vec2 screenPoint,
                                                                     const Camera* camera = nullptr);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screenPoint,
                                           const Camera* camera = nullptr);
  static glm::vec2 WorldToScreenPoint(const Camera* camera, const glm::vec3& world);
  // The camera that shows a UI element: its canvas's event camera (null for an overlay or no canvas).
  static Camera* EventCameraOf(const Transform* element);
};

}  // namespace Engine
