#pragma once
// A free-look camera: three rigs (top, middle, bottom) on orbits of their own height and radius around the
// followed target. The vertical axis (0 bottom .. 0.5 middle .. 1 top) slides the camera between the
// orbits, the horizontal axis turns it about the world's up axis, in degrees. Each rig is a single virtual
// camera on a child object ("TopRig", "MiddleRig", "BottomRig") whose aim stage (a composer by default)
// turns the camera towards the look-at target; the rigs belong to this camera and never go live alone.
//
// Binding modes say what the horizontal axis is measured against: WorldSpace, the world's z axis; the
// LockToTarget modes, the target's own heading; SimpleFollowWithWorldUp, the camera's current place around
// the target: there the axis value is a change, consumed by the next frame, and the camera otherwise keeps
// its heading as the target moves. Main thread only.
#include <array>

#include "engine/vcam/VirtualCamera.h"

namespace Engine {

enum class BindingMode {
  LockToTargetOnAssign = 0,
  LockToTargetWithWorldUp = 1,
  LockToTargetNoRoll = 2,
  LockToTarget = 3,
  WorldSpace = 4,
  SimpleFollowWithWorldUp = 5,
};

struct AxisState {
  float value = 0.0f;
};

struct Orbit {
  float height = 0.0f;
  float radius = 0.0f;
};

class FreeLookCamera final : public VirtualCameraBase {
 public:
  const char* TypeName() const override { return "FreeLookCamera"; }
  static constexpr int kRigCount = 3;

  AxisState verticalAxis{0.5f};  // clamped to 0..1 when read
  AxisState horizontalAxis;      // degrees
  BindingMode bindingMode = BindingMode::SimpleFollowWithWorldUp;
  std::array<Orbit, kRigCount> orbits{{{4.5f, 1.75f}, {2.5f, 3.0f}, {0.4f, 1.3f}}};  // top, middle, bottom

  // 0 top, 1 middle, 2 bottom; null outside (or before the camera woke).
  VirtualCamera* GetRig(int index) const;

  CameraState UpdateState(float deltaTime) override;
  void ResetDamping() override;
  void OnAwake() override;

 private:
  friend class Object;
  FreeLookCamera() = default;
  // The blend of two neighbouring rigs' values at the vertical axis value.
  template <class F>
  auto AtVertical(F&& valueOf) const;

  std::array<Handle<VirtualCamera>, kRigCount> m_rigs;
  float m_heading = 0.0f;  // degrees, the camera's place around the target in simple-follow mode
  bool m_hasHeading = false;
  glm::vec3 m_lastPosition{0.0f};
};

}  // namespace Engine
