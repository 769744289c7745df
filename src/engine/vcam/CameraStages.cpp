#include "engine/vcam/CameraStages.h"

#include <cmath>

#include "engine/vcam/Damping.h"

namespace Engine {

namespace {
constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};

// The signed difference to - from, in (-180, 180].
float DeltaAngle(float from, float to) {
  float delta = std::fmod(to - from, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  if (delta <= -180.0f) delta += 360.0f;
  return delta;
}
}  // namespace

void FramingBody::MutateState(CameraState& state, const Transform* follow, float deltaTime) {
  if (follow == nullptr) return;
  const glm::vec3 target = follow->GetPosition() + trackedObjectOffset;
  if (!m_hasTracked) {
    m_tracked = target;
    m_hasTracked = true;
  } else {
    // Damped in the camera's own axes, so x/y/z damping mean sideways, up/down and in/out.
    const glm::vec3 local = glm::inverse(state.rotation) * (target - m_tracked);
    m_tracked += state.rotation * Damp(local, {xDamping, yDamping, zDamping}, deltaTime);
  }
  state.position = m_tracked - state.rotation * kForward * cameraDistance;
}

void Composer::MutateState(CameraState& state, const Transform* lookAt, float aspect, float deltaTime) {
  if (lookAt == nullptr) return;
  const glm::vec3 toTarget = lookAt->GetPosition() + trackedObjectOffset - state.position;
  const float length = glm::length(toTarget);
  if (length < 1e-5f) return;
  const glm::vec3 direction = toTarget / length;
  // The turn that puts the target at the screen point: its tangent is the point's share of the half view.
  const float halfHeight = std::tan(glm::radians(state.fieldOfView) * 0.5f);
  const float yawOffset = glm::degrees(std::atan((screenX - 0.5f) * 2.0f * halfHeight * aspect));
  const float pitchOffset = glm::degrees(std::atan((screenY - 0.5f) * 2.0f * halfHeight));
  // A target right of the centre means the camera turns left of it; above the centre, the camera tilts
  // down past it (a positive pitch looks down).
  const float yaw = glm::degrees(std::atan2(direction.x, direction.z)) - yawOffset;
  // The elevation is measured in the vertical plane of the turned camera, where the target lies nearer.
  const float ahead = std::hypot(direction.x, direction.z) * std::cos(glm::radians(yawOffset));
  const float pitch = glm::degrees(-std::atan2(direction.y, ahead)) + pitchOffset;
  if (!m_hasAngles) {
    m_yaw = yaw;
    m_pitch = pitch;
    m_hasAngles = true;
  } else {
    m_yaw += Damp(DeltaAngle(m_yaw, yaw), horizontalDamping, deltaTime);
    m_pitch += Damp(pitch - m_pitch, verticalDamping, deltaTime);
  }
  state.rotation = Transform::EulerToRotation({m_pitch, m_yaw, 0.0f});
}

}  // namespace Engine
