#pragma once
// The stages of a single virtual camera. The body stage places the camera, the aim stage turns it; each
// keeps its own damping history, which ResetDamping forgets. Damping times are seconds (Damping.h), so the
// same motion ends at the same place at any frame rate. Main thread only.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Transform.h"
#include "engine/vcam/CameraState.h"

namespace Engine {

class CameraBody {
 public:
  virtual ~CameraBody() = default;
  // Sets state.position; state.rotation already holds the camera's rotation.
  virtual void MutateState(CameraState& state, const Transform* follow, float deltaTime) = 0;
  virtual void ResetDamping() {}
};

// Keeps the camera `cameraDistance` behind the followed target plus `trackedObjectOffset` (world axes),
// along the camera's own forward axis, so the camera's rotation orbits it about that point. The tracked
// point follows the target with xDamping, yDamping and zDamping along the camera's right, up and forward
// axes.
class FramingBody : public CameraBody {
 public:
  float cameraDistance = 10.0f;
  glm::vec3 trackedObjectOffset{0.0f};
  float xDamping = 1.0f;
  float yDamping = 1.0f;
  float zDamping = 1.0f;

  void MutateState(CameraState& state, const Transform* follow, float deltaTime) override;
  void ResetDamping() override { m_hasTracked = false; }
  // The point the camera currently frames (the damped target plus offset).
  glm::vec3 TrackedPoint() const { return m_tracked; }

 private:
  glm::vec3 m_tracked{0.0f};
  bool m_hasTracked = false;
};

class CameraAim {
 public:
  virtual ~CameraAim() = default;
  // Sets state.rotation; state.position is final.
  virtual void MutateState(CameraState& state, const Transform* lookAt, float aspect, float deltaTime) = 0;
  virtual void ResetDamping() {}
};

// Turns the camera so that the look-at target plus `trackedObjectOffset` appears at (screenX, screenY) of
// the view (0..1, origin bottom left, 0.5 the centre), easing the turn with horizontal and vertical damping.
class Composer : public CameraAim {
 public:
  glm::vec3 trackedObjectOffset{0.0f};
  float screenX = 0.5f;
  float screenY = 0.5f;
  float horizontalDamping = 0.5f;
  float verticalDamping = 0.5f;

  void MutateState(CameraState& state, const Transform* lookAt, float aspect, float deltaTime) override;
  void ResetDamping() override { m_hasAngles = false; }

 private:
  float m_yaw = 0.0f;  // degrees
  float m_pitch = 0.0f;
  bool m_hasAngles = false;
};

}  // namespace Engine
