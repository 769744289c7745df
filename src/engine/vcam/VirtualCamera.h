#pragma once
// A single virtual camera: its rotation is its own transform's rotation unless an aim stage turns it, its
// position is its own transform's position unless a body stage places it. The state it computes is also
// written back to its transform's position, so the scene shows where the camera stands. Main thread only.
#include <memory>

#include "engine/vcam/CameraStages.h"
#include "engine/vcam/VirtualCameraBase.h"

namespace Engine {

class FreeLookCamera;

class VirtualCamera : public VirtualCameraBase {
 public:
  const char* TypeName() const override { return "VirtualCamera"; }

  CameraBody* Body() const { return m_body.get(); }
  CameraAim* Aim() const { return m_aim.get(); }
  // Replace the stage (null removes it) and return the new one.
  template <class B>
  B* SetBody() {
    auto body = std::make_unique<B>();
    B* raw = body.get();
    m_body = std::move(body);
    return raw;
  }
  template <class A>
  A* SetAim() {
    auto aim = std::make_unique<A>();
    A* raw = aim.get();
    m_aim = std::move(aim);
    return raw;
  }
  void RemoveBody() { m_body.reset(); }
  void RemoveAim() { m_aim.reset(); }

  CameraState UpdateState(float deltaTime) override;
  void ResetDamping() override;

 protected:
  friend class Object;
  friend class FreeLookCamera;
  VirtualCamera() = default;

 private:
  std::unique_ptr<CameraBody> m_body;
  std::unique_ptr<CameraAim> m_aim;
};

}  // namespace Engine
