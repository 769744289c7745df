/*
 * Orbits a follow target on a surface blended from three orbits, with the vertical axis choosing
 * the height and radius and the horizontal axis the heading. OnAwake builds three child rigs, but
 * UpdateState computes the position and rotation itself and reads only the look-at offsets from
 * the rigs' composers. The resulting state is also written to this object's own transform.
 */
#include "engine/vcam/FreeLookCamera.h"

#include <cmath>

#include "engine/GameObject.h"

namespace Engine {

namespace {
constexpr const char* kRigNames[FreeLookCamera::kRigCount] = {"TopRig", "MiddleRig", "BottomRig"};
}  // namespace

void FreeLookCamera::OnAwake() {
  for (int i = 0; i < kRigCount; ++i) {
    GameObject* rigObject = GameObject::Create(kRigNames[i]);
    rigObject->GetTransform()->SetParent(GetTransform(), false);
    // Inactive while the rig is made, so it is never enabled as a standalone camera.
    rigObject->SetActive(false);
    auto* rig = rigObject->AddComponent<VirtualCamera>();
    // Done before the object is activated again, so the rig is already marked as not standalone
    // when it becomes enabled.
    rig->SetStandalone(false);
    rig->SetAim<Composer>();
    rigObject->SetActive(true);
    m_rigs[static_cast<std::size_t>(i)] = rig;
  }
}

VirtualCamera* FreeLookCamera::GetRig(int index) const {
  if (index < 0 || index >= kRigCount) return nullptr;
  return m_rigs[static_cast<std::size_t>(index)].Get();
}

// Blends a per-rig value piecewise, so the middle rig is met exactly at 0.5. For example, 0.25 is
// halfway between bottom and middle, and 0.75 halfway between middle and top.
template <class F>
auto FreeLookCamera::AtVertical(F&& valueOf) const {
  const float v = glm::clamp(verticalAxis.value, 0.0f, 1.0f);
  // Below the middle the bottom rig (2) blends into the middle one (1); above it, the middle into the top.
  if (v < 0.5f) return glm::mix(valueOf(2), valueOf(1), v / 0.5f);
  return glm::mix(valueOf(1), valueOf(0), (v - 0.5f) / 0.5f);
}

CameraState FreeLookCamera::UpdateState(float /*deltaTime*/) {
  CameraState state;
  state.fieldOfView = lens.fieldOfView;
  Transform* own = GetTransform();
  Transform* follow = Follow();
  if (follow == nullptr) {
    state.position = own->GetPosition();
    state.rotation = own->GetRotation();
    return state;
  }
  const glm::vec3 target = follow->GetPosition();
  float heading = horizontalAxis.value;
  switch (bindingMode) {
    case BindingMode::WorldSpace:
      break;
    case BindingMode::SimpleFollowWithWorldUp: {
      // The heading is taken from where the camera last stood relative to the target's new place,
      // so the camera trails the target instead of orbiting with it. If it stood 5 behind on z and
      // the target moves 5 along x, the heading becomes atan2(5, 5) = 45 degrees. Directly above
      // or below the target there is no usable direction, and the old heading stays.
      if (m_hasHeading) {
        const glm::vec3 away = m_lastPosition - target;
        if (away.x * away.x + away.z * away.z > 1e-8f) m_heading = glm::degrees(std::atan2(-away.x, -away.z));
      }
      m_heading += horizontalAxis.value;
      // In this mode the axis is a turn to add, so it is consumed; left in place, it would be
      // added again on every update.
      horizontalAxis.value = 0.0f;
      heading = m_heading;
      break;
    }
    default:
      heading += follow->GetEulerAngles().y;
      break;
  }
  const float height = AtVertical([this](int i) { return orbits[static_cast<std::size_t>(i)].height; });
  const float radius = AtVertical([this](int i) { return orbits[static_cast<std::size_t>(i)].radius; });
  const glm::quat turn = Transform::EulerToRotation({0.0f, heading, 0.0f});
  // Heading 0 places the camera on the target's negative z side, looking along positive z.
  state.position = target + turn * glm::vec3(0.0f, height, -radius);
  m_lastPosition = state.position;
  m_hasHeading = true;
  own->SetPosition(state.position);

  // The look-at point carries the blended offsets of the rigs' composers.
  const glm::vec3 offset = AtVertical([this](int i) {
    const VirtualCamera* rig = GetRig(i);
    const auto* composer = rig != nullptr ? dynamic_cast<const Composer*>(rig->Aim()) : nullptr;
    return composer != nullptr ? composer->trackedObjectOffset : glm::vec3(0.0f);
  });
  Transform* lookAt = LookAt();
  const glm::vec3 toTarget = (lookAt != nullptr ? lookAt->GetPosition() : target) + offset - state.position;
  // Without a usable direction the rotation stays at the state's identity default. Otherwise a
  // target below the camera has a negative d.y and gives a positive pitch, which looks down.
  if (glm::length(toTarget) > 1e-5f) {
    const glm::vec3 d = glm::normalize(toTarget);
    state.rotation = Transform::EulerToRotation(
        {glm::degrees(-std::asin(glm::clamp(d.y, -1.0f, 1.0f))), glm::degrees(std::atan2(d.x, d.z)), 0.0f});
  }
  own->SetRotation(state.rotation);
  return state;
}

// m_heading itself is kept: the next update skips deriving it from the last position and continues
// from the stored angle.
void FreeLookCamera::ResetDamping() {
  m_hasHeading = false;
  for (const auto& rig : m_rigs) {
    if (VirtualCamera* camera = rig.Get()) camera->ResetDamping();
  }
}

}  // namespace Engine
