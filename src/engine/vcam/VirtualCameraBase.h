#pragma once
// What every kind of virtual camera has: a follow target, a look-at target, a lens and a priority. A
// virtual camera does not render; the brain on the output camera (CameraBrain.h) picks the live one among
// the enabled, active virtual cameras (highest priority; of equal ones the most recently enabled) and
// copies its state into the camera. The rigs of a free-look camera are virtual cameras too, but they
// belong to their free-look camera and never compete for the brain. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/vcam/CameraState.h"

namespace Engine {

struct LensSettings {
  float fieldOfView = 60.0f;  // vertical, degrees
};

class VirtualCameraBase : public Behaviour {
 public:
  const char* TypeName() const override { return "VirtualCameraBase"; }

  int priority = 10;
  LensSettings lens;

  Transform* Follow() const { return m_follow.Get(); }
  void SetFollow(Transform* target) { m_follow = target; }
  Transform* LookAt() const { return m_lookAt.Get(); }
  void SetLookAt(Transform* target) { m_lookAt = target; }

  // The state for this frame; `deltaTime` is 0 on the first frame after the camera went live, so the
  // camera stands where its settings put it instead of gliding from a stale place.
  virtual CameraState UpdateState(float deltaTime) = 0;
  // Forgets damping history (the next state is taken without gliding).
  virtual void ResetDamping() {}

  // Whether the camera competes for the brains (false for the rigs of a free-look camera).
  bool IsStandalone() const { return m_standalone; }
  // Increases each time a camera is enabled: the tie-break between equal priorities.
  std::uint64_t ActivationOrder() const { return m_activationOrder; }

  // The one a brain shows: highest priority, then most recently enabled; null when there is none.
  static VirtualCameraBase* HighestPriority();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  VirtualCameraBase() = default;
  void SetStandalone(bool standalone) { m_standalone = standalone; }

 private:
  Handle<Transform> m_follow;
  Handle<Transform> m_lookAt;
  bool m_standalone = true;
  std::uint64_t m_activationOrder = 0;
};

}  // namespace Engine
