#pragma once
// The home-base view pan: a one-finger drag (from CameraInputHelp on the same object) slides this object
// along its local x axis between 51 and 194, with eased motion that runs on after the finger lifts. A
// finger moving right by one pixel moves the target baseWidthSpeed to the left. The easing (late update)
// covers a fraction of the gap each frame, the fraction easing towards movingXMaxSpeed while the finger
// is down and noMovingXMaxSpeed after it lifted; it stops within 0.1 of the target. Main thread only.
#include <glm/vec2.hpp>

#include "camera/CameraInputHelp.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace HarlGame {

class UIJiDiMove final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "UIJiDiMove"; }
  static constexpr float kMinX = 51.0f;
  static constexpr float kMaxX = 194.0f;

  float baseWidthSpeed = 0.1f;
  float widthLerpSpeed = 0.3f;
  float movingXMaxSpeed = 0.304f;
  float noMovingXMaxSpeed = 0.2f;

  float TargetX() const { return m_targetX; }
  float CurrentX() const { return m_currentX; }
  bool IsEasing() const { return !m_isSliderOverAngle; }

  void OnStart() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  friend class Engine::Object;
  UIJiDiMove() = default;

  void OnSingleMove(float x, float y, glm::vec2 pos);
  void OnSlideMoveFinish(float x, float y);

  Engine::Handle<CameraInputHelp> m_cameraInput;
  float m_currX = 0.0f;  // the previous drag frame's pointer x, negated; 0 for none yet
  bool m_isMoving = false;
  bool m_isSliderOverAngle = true;
  float m_targetX = 0.0f;
  float m_currentX = 0.0f;
  float m_currWidthSpeed = 0.05f;
  float m_currWidthMaxSpeed = 0.0f;
};

}  // namespace HarlGame
