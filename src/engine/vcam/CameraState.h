#pragma once
// What a virtual camera asks of the output camera in one frame: where it stands, where it looks, its lens.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

struct CameraState {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;  // vertical, degrees
};

}  // namespace Engine
