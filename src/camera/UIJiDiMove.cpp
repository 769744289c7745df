/*
 * Turns drag events into a clamped target and glides the object towards it. The handlers change
 * only the target and the drag state, while OnLateUpdate moves the transform; m_isSliderOverAngle,
 * true at rest, links the two. OnStart must run first, since it reads the starting x and
 * subscribes the handlers that OnDestroy removes.
 */
#include "camera/UIJiDiMove.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"

namespace HarlGame {

namespace {
constexpr float kStoppedSpeed = 1.008f;  // the factor after each stop; clamped to 1 where used

using SingleMove = Engine::Delegate<void(float, float, glm::vec2)>;
using SlideFinish = Engine::Delegate<void(float, float)>;
}  // namespace

void UIJiDiMove::OnStart() {
  m_currentX = GetTransform()->localPosition.x;
  m_cameraInput = GetGameObject()->GetComponent<CameraInputHelp>();
  if (CameraInputHelp* input = m_cameraInput.Get()) {
    input->singleMove.AddListener(SingleMove::Bind(this, &UIJiDiMove::OnSingleMove));
    input->slideMoveFinish.AddListener(SlideFinish::Bind(this, &UIJiDiMove::OnSlideMoveFinish));
  }
}

void UIJiDiMove::OnDestroy() {
  if (CameraInputHelp* input = m_cameraInput.Get()) {
    input->singleMove.RemoveListener(SingleMove::Bind(this, &UIJiDiMove::OnSingleMove));
    input->slideMoveFinish.RemoveListener(SlideFinish::Bind(this, &UIJiDiMove::OnSlideMoveFinish));
  }
  m_cameraInput = nullptr;
}

void UIJiDiMove::OnSingleMove(float /*x*/, float /*y*/, glm::vec2 pos) {
  if (pos.x / static_cast<float>(Engine::Screen::width()) < 0.33f &&
      pos.y / static_cast<float>(Engine::Screen::height()) < 0.38f) {
    return;
  }
  // At rest the target restarts from the present position, so a drag never builds on the initial
  // 0.
  if (m_isSliderOverAngle) m_targetX = m_currentX;
  if (m_isMoving) {
    const float previous = m_currX;
    m_currX = -pos.x;
    // Zero means no earlier sample, so the first event only records a baseline. Moving from x 100
    // to 110 then shifts the target by -10 * 0.1 = -1.
    if (previous != 0.0f) {
      m_targetX += (-pos.x - previous) * baseWidthSpeed;
      m_isSliderOverAngle = false;
    }
  } else {
    m_isMoving = true;
    m_currX = -pos.x;
  }
  m_targetX = std::clamp(m_targetX, kMinX, kMaxX);
}

void UIJiDiMove::OnSlideMoveFinish(float /*x*/, float /*y*/) {
  m_isMoving = false;
}

void UIJiDiMove::OnLateUpdate() {
  if (m_isSliderOverAngle) return;
  if (std::fabs(m_currentX - m_targetX) < 0.1f) {
    m_currX = 0.0f;
    m_isSliderOverAngle = true;
    m_currWidthSpeed = kStoppedSpeed;
    return;
  }
  m_currWidthMaxSpeed = m_isMoving ? movingXMaxSpeed : noMovingXMaxSpeed;
  // With the finger down after a stop, the first step gives 1.008 + (0.304 - 1.008) * 0.3 = 0.797,
  // about 80% of the gap.
  m_currWidthSpeed += (m_currWidthMaxSpeed - m_currWidthSpeed) * std::clamp(widthLerpSpeed, 0.0f, 1.0f);
  const float x = m_currentX + (m_targetX - m_currentX) * std::clamp(m_currWidthSpeed, 0.0f, 1.0f);
  Engine::Transform* transform = GetTransform();
  transform->localPosition.x = x;
  m_currentX = x;
}

}  // namespace HarlGame
