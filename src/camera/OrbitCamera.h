#pragma once
// The orbit rig on the main camera's object. It turns the gestures of CameraInputHelp into an orbit around
// a followed target: a drag eases yaw and pitch towards targets that follow the pointer (a full screen
// width is widthDegree of yaw, a full height heightDegree of pitch), a recognised pinch frame steps the
// distance by zoomSpeed. The rig never moves the camera: it writes its settings into the active virtual
// camera, which the camera's brain shows.
//
// Kinds: a single virtual camera with a framing body takes distance, offset and damping on the body, and
// pitch and yaw as its own rotation; a free-look camera takes distance as a field of view ((d - 10) × 4 +
// 45), pitch as the vertical axis (p / 180 + 0.5), yaw as the horizontal axis (a change since the last yaw
// in simple-follow mode) and the offset on its rigs' composers. Kind tests are exact, except for the
// composers. Each setter writes into the active camera, if any, then stores the value (SetDamping and
// SetFieldOfView store nothing).
//
// Prepared cameras live under a container object "VirtualCamera" (a child of the camera's parent, or found
// by name when the camera has no parent), named "vcam<number>".
//
// Easing runs in the late update: each frame the angles cover a fraction of the gap to their targets, and
// the fraction itself eases towards a maximum (one pair while the finger is down, another after it
// lifted); the easing stops when both angles are within 0.1 degree. Main thread only.
#include <glm/glm.hpp>

#include "camera/CameraInputHelp.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCameraBase.h"

namespace HarlGame {

class OrbitCamera final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "OrbitCamera"; }

  float distance = 10.0f;
  float pitchAngle = 45.0f;
  float yawAngle = 0.0f;
  float minPitchAngle = 0.0f;
  float maxPitchAngle = 80.0f;
  float minDistance = 3.0f;
  float maxDistance = 18.0f;
  glm::vec3 aimOffset{0.0f, 1.8f, 0.0f};
  glm::vec3 damping{1.0f, 1.0f, 1.0f};
  bool isCanPitchAngle = true;
  bool isCanFingerZoom = true;
  bool isCanYawAngle = true;
  bool isCanFingerMove = true;
  Engine::Transform* followedTransform() const { return m_followedTransform.Get(); }
  void SetFollowedTransformField(Engine::Transform* transform) { m_followedTransform = transform; }

  void Reset(bool forceSet);
  void SwitchVirtualCamera(unsigned virtualType);
  void SyncVirtualCamera(Engine::VirtualCameraBase* vcam);
  void SetFollowTransform(Engine::Transform* transform);
  void ClearFollowTransform();
  void SetDistance(float value);
  void SetPitchAngle(float value);
  void SetYawAngle(float value);
  void SetAimOffset(glm::vec3 offset);
  void SetDamping(glm::vec3 value);
  void SetFieldOfView(float fov);
  void SetAllVirtualCameraDistance(float value);
  void SetAllVirtualCameraAimOffset(glm::vec3 offset);
  void ShakeCamera(glm::vec3 position, glm::vec3 velocity, float amplitudeGain, float frequencyGain,
                   float stustainTime);

  // Limits `angle` to one turn either way (keeping its sign), then clamps it to [min, max].
  static float ClampAngle(float angle, float min, float max);

  Engine::VirtualCameraBase* ActiveVirtualCamera() const { return m_activeVirtualCamera.Get(); }
  // The easing state, for the scripts' diagnostics and the tests.
  float TargetYaw() const { return m_targetXAngle; }
  float TargetPitch() const { return m_targetYAngle; }
  bool IsEasing() const { return !m_isSliderOverAngle; }

  void OnAwake() override;
  void OnStart() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  friend class Engine::Object;
  OrbitCamera() = default;

  void OnSingleMove(float x, float y, glm::vec2 pos);
  void OnFreshZoom(float zoomDelta, ZoomTouchState zoomState);
  void OnZoomMoveFinish(ZoomTouchState from, ZoomTouchState to);
  void OnSlideMoveFinish(float x, float y);
  void Ease();
  Engine::Routine LaterSetDamping();
  Engine::Transform* FindContainer() const;
  void TakeComponents();
  void ConnectHandlers(CameraInputHelp& input, bool add);

  Engine::Handle<Engine::Transform> m_followedTransform;
  float m_zoomSpeed = 0.65f;
  Engine::Handle<Engine::Camera> m_mainCamera;
  Engine::Handle<Engine::CameraBrain> m_brain;
  Engine::Handle<Engine::VirtualCameraBase> m_activeVirtualCamera;
  Engine::Handle<CameraInputHelp> m_cameraInput;
  float m_widthDegree = 180.0f;
  float m_heightDegree = 45.0f;
  float m_baseXSpeed = 0.0f;
  float m_baseYSpeed = 0.0f;
  bool m_isMoving = false;
  float m_targetXAngle = 0.0f;
  float m_targetYAngle = 0.0f;
  float m_currX = 0.0f;
  float m_currY = 0.0f;
  bool m_isSliderOverAngle = true;
  float m_currXSpeed = 0.05f;
  float m_xLerpSpeed = 0.3f;
  float m_xMinSpeed = 1.008f;
  float m_movingXMaxSpeed = 0.304f;
  float m_noMovingXMaxSpeed = 0.2f;
  float m_currXMaxSpeed = 0.0f;
  float m_currYSpeed = 0.0f;
  float m_addYSpeed = 0.247f;
  float m_movingYMaxSpeed = 0.25f;
  float m_noMovingYMaxSpeed = 0.295f;
  float m_currYMaxSpeed = 0.0f;
  bool m_handlersAdded = false;
};

}  // namespace HarlGame
