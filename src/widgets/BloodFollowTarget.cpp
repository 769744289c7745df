/*
 * Projects a stored world point onto the UI each frame and moves the element there. SetTarget
 * supplies the point, parent and cameras and must come before StartFollow, which refuses to start
 * without them; from then on Step repeats UpdatePosition until StopFollow or Reset. The stored
 * point is read on each update, or frozen at its first use in pin mode.
 */
#include "widgets/BloodFollowTarget.h"

#include "engine/Console.h"
#include "engine/ui/RectTransformUtility.h"

namespace HarlGame {

void BloodFollowTarget::Reset() {
  m_isStar = false;
  m_isStay = false;
  m_isFirstPosition = false;
}

void BloodFollowTarget::SetTarget(glm::vec3 targetVec3, Engine::RectTransform* parentRectTrans,
                                  Engine::Camera* uiCamera, Engine::Camera* playerCamera, float offsetY) {
  m_targetVec3 = targetVec3;
  m_parentRectTrans = Engine::Handle<Engine::RectTransform>(parentRectTrans);
  m_uiCamera = Engine::Handle<Engine::Camera>(uiCamera);
  m_playerCamera = Engine::Handle<Engine::Camera>(playerCamera);
  m_offsetY = offsetY;
}

void BloodFollowTarget::StartFollow() {
  if (m_isStar) return;
  const char* missing = m_playerCamera.Get() == nullptr      ? kNoPlayerCamera
                        : m_uiCamera.Get() == nullptr        ? kNoUiCamera
                        : m_parentRectTrans.Get() == nullptr ? kNoParent
                                                             : nullptr;
  if (missing != nullptr) {
    Engine::Console::Error(missing);
    return;
  }
  m_isStar = true;
  UpdatePosition();
}

void BloodFollowTarget::StopFollow() {
  if (!m_isStar) return;
  m_isStar = false;
  m_isFirstPosition = false;
}

void BloodFollowTarget::Step() {
  if (m_isStar) UpdatePosition();
}

void BloodFollowTarget::UpdatePosition() {
  Engine::Camera* playerCamera = m_playerCamera.Get();
  Engine::RectTransform* parent = m_parentRectTrans.Get();
  // Checked again on each update because a handle can become empty after the start. The element
  // then stays where it is and following stays on.
  if (playerCamera == nullptr || parent == nullptr) return;
  glm::vec3 world(m_targetVec3.x, m_targetVec3.y + m_offsetY, m_targetVec3.z);
  if (m_isStay) {
    // The pin includes the offset: y 2 with an offset of 0.5 pins at 2.5. Later SetTarget calls
    // don't move it, and switching pin mode off and on while following returns to the same point.
    if (!m_isFirstPosition) {
      m_stayPosition = world;
      m_isFirstPosition = true;
    }
    world = m_stayPosition;
  }
  const glm::vec3 screen = playerCamera->WorldToScreenPoint(world);
  // A view ray parallel to the parent's plane has no point on it: the element goes to the origin.
  m_playerUIPosition = Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                           *parent, glm::vec2(screen), m_uiCamera.Get())
                           .value_or(glm::vec2(0.0f));
  GetTransform()->localPosition = glm::vec3(m_playerUIPosition, 0.0f);
}

}  // namespace HarlGame
