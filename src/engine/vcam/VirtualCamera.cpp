#include "engine/vcam/VirtualCamera.h"

#include "engine/Application.h"

namespace Engine {

CameraState VirtualCamera::UpdateState(float deltaTime) {
  Transform* own = GetTransform();
  CameraState state;
  state.position = own->GetPosition();
  state.rotation = own->GetRotation();
  state.fieldOfView = lens.fieldOfView;
  if (m_body) {
    m_body->MutateState(state, Follow(), deltaTime);
    own->SetPosition(state.position);
  }
  if (m_aim) {
    const float aspect = Screen::height() > 0 ? static_cast<float>(Screen::width()) / Screen::height() : 1.0f;
    m_aim->MutateState(state, LookAt(), aspect, deltaTime);
  }
  return state;
}

void VirtualCamera::ResetDamping() {
  if (m_body) m_body->ResetDamping();
  if (m_aim) m_aim->ResetDamping();
}

}  // namespace Engine
