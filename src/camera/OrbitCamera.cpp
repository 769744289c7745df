/*
 * Keeps the orbit's distance, angles, offset and damping as plain fields and pushes them into the
 * active virtual camera through setters that branch on the camera's kind. Drag events just move
 * the target angles; Ease, run in the late update, brings the real angles after them, while a zoom
 * event changes the distance at once. m_isSliderOverAngle links the two: true means at rest, a
 * drag clears it, and Ease sets it again on arrival. OnStart has to choose the active camera
 * before its Reset, or the setters would have no camera to write to.
 */
#include "camera/OrbitCamera.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/GameObject.h"
#include "engine/vcam/CameraImpulse.h"
#include "engine/vcam/FreeLookCamera.h"
#include "engine/vcam/VirtualCamera.h"

namespace HarlGame {

namespace {

using Engine::FramingBody;
using Engine::FreeLookCamera;
using Engine::VirtualCamera;
using Engine::VirtualCameraBase;

constexpr const char* kContainerName = "VirtualCamera";

// A single virtual camera of exactly that kind, or null.
VirtualCamera* AsSingle(VirtualCameraBase* vcam) {
  // The null test must come first, as typeid on a dereferenced null pointer throws. Comparing
  // typeid instead of casting turns away derived kinds.
  return vcam != nullptr && typeid(*vcam) == typeid(VirtualCamera) ? static_cast<VirtualCamera*>(vcam)
                                                                   : nullptr;
}

// The framing body of a single virtual camera, when the body is exactly that kind.
FramingBody* FramingBodyOf(VirtualCameraBase* vcam) {
  VirtualCamera* single = AsSingle(vcam);
  if (single == nullptr || single->Body() == nullptr) return nullptr;
  Engine::CameraBody* body = single->Body();
  return typeid(*body) == typeid(FramingBody) ? static_cast<FramingBody*>(body) : nullptr;
}

float Clamp01(float value) {
  return std::clamp(value, 0.0f, 1.0f);
}

// The corner at the screen's origin: on a 1920 by 1080 screen, x below about 634 and y below about
// 410.
bool InJoystickCorner(glm::vec2 pos) {
  return pos.x / static_cast<float>(Engine::Screen::width()) < 0.33f &&
         pos.y / static_cast<float>(Engine::Screen::height()) < 0.38f;
}

}  // namespace

// Turns 725 into 5 and -400 into -40 before the limits apply; exactly 360 or -360 is kept, as the
// tests are strict.
float OrbitCamera::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle = std::fmod(angle, 360.0f);
  if (angle > 360.0f) angle = std::fmod(angle, 360.0f);
  if (angle < min) return min;
  if (angle > max) return max;
  return angle;
}

// Fills just the empty handles, so it can run in both OnAwake and OnStart. The brain is looked up
// through the camera, which must therefore be found first.
void OrbitCamera::TakeComponents() {
  Engine::GameObject* object = GetGameObject();
  if (!m_mainCamera) m_mainCamera = object->GetComponent<Engine::Camera>();
  if (!m_cameraInput) m_cameraInput = object->GetComponent<CameraInputHelp>();
  if (!m_brain && m_mainCamera) m_brain = m_mainCamera->GetGameObject()->GetComponent<Engine::CameraBrain>();
}

void OrbitCamera::OnAwake() {
  TakeComponents();
  if (!m_brain)
    Engine::Console::Error("OrbitCamera: the camera needs the virtual-camera brain (CameraBrain) component");
}

void OrbitCamera::OnStart() {
  TakeComponents();  // components added after the rig, in the same frame, are found here
  // Degrees per pixel for the screen size at this moment: 180 / 1920 is 0.09375, so a drag of 100
  // pixels turns the yaw target by 9.375 degrees.
  m_baseXSpeed = m_widthDegree / static_cast<float>(Engine::Screen::width());
  m_baseYSpeed = m_heightDegree / static_cast<float>(Engine::Screen::height());
  // Starts at rest with the targets on the current angles, so Ease does nothing until a drag moves
  // a target.
  m_isSliderOverAngle = true;
  m_targetXAngle = yawAngle;
  m_targetYAngle = pitchAngle;
  m_currX = m_currY = 0.0f;
  // Before its first update the brain has shown nothing yet: take the camera it is about to show.
  if (m_brain && !m_activeVirtualCamera) {
    VirtualCameraBase* shown = m_brain->ActiveVirtualCamera();
    m_activeVirtualCamera = shown != nullptr ? shown : VirtualCameraBase::HighestPriority();
  }
  if (CameraInputHelp* input = m_cameraInput.Get()) {
    ConnectHandlers(*input, true);
    input->isCheckMouseOverUI = true;
    m_handlersAdded = true;
  }
  Reset(true);
}

// Adding and removing share this one list, so the two can't drift apart. Removal builds the same
// object and method bindings again to name the listeners to drop.
void OrbitCamera::ConnectHandlers(CameraInputHelp& input, bool add) {
  const auto connect = [add](auto& event, auto listener) {
    if (add) {
      event.AddListener(std::move(listener));
    } else {
      event.RemoveListener(listener);
    }
  };
  using Engine::Delegate;
  connect(input.singleMove, Delegate<void(float, float, glm::vec2)>::Bind(this, &OrbitCamera::OnSingleMove));
  connect(input.zoomMove, Delegate<void(float, ZoomTouchState)>::Bind(this, &OrbitCamera::OnFreshZoom));
  connect(input.zoomMoveFinish,
          Delegate<void(ZoomTouchState, ZoomTouchState)>::Bind(this, &OrbitCamera::OnZoomMoveFinish));
  connect(input.slideMoveFinish, Delegate<void(float, float)>::Bind(this, &OrbitCamera::OnSlideMoveFinish));
}

// The events hold bindings to this rig, so they must be removed before it goes, or the next
// gesture would call into a destroyed object. If the input component went first, its handle gives
// null and there is nothing to remove.
void OrbitCamera::OnDestroy() {
  if (CameraInputHelp* input = m_cameraInput.Get(); input != nullptr && m_handlersAdded) {
    ConnectHandlers(*input, false);
  }
  m_cameraInput = nullptr;
  m_followedTransform = nullptr;
  m_mainCamera = nullptr;
  m_brain = nullptr;
  m_activeVirtualCamera = nullptr;
}

void OrbitCamera::Reset(bool forceSet) {
  // Each setter gets the rig's own field, which writes the whole state to the active camera. For a
  // simple-follow free-look camera the yaw change comes out as 0, so this doesn't turn it.
  SetFollowTransform(m_followedTransform.Get());
  SetDistance(distance);
  SetPitchAngle(pitchAngle);
  SetYawAngle(yawAngle);
  SetAimOffset(aimOffset);
  if (!forceSet) {
    SetDamping(damping);
    return;
  }
  // Jump to the new settings in this frame, glide again from the next one.
  SetDamping({0.0f, 0.0f, 0.0f});
  Engine::Routines::Start(LaterSetDamping(), this);
}

// SetDamping never stores its argument, so the field still has the wanted values after the zeros
// of Reset. It is read on resuming, and goes to whichever camera is active by then.
Engine::Routine OrbitCamera::LaterSetDamping() {
  co_await Engine::WaitForEndOfFrame{};
  SetDamping(damping);
}

Engine::Transform* OrbitCamera::FindContainer() const {
  Engine::Camera* camera = m_mainCamera.Get();
  // With a parent present, just its direct children count: if none has the name the result is
  // null, without a search of the scene.
  if (camera != nullptr && camera->GetTransform()->GetParent() != nullptr) {
    for (Engine::Transform* child : camera->GetTransform()->GetParent()->Children()) {
      if (child->GetGameObject()->GetName() == kContainerName) return child;
    }
    return nullptr;
  }
  Engine::GameObject* container = Engine::GameObject::Find(kContainerName);
  return container != nullptr ? container->GetTransform() : nullptr;
}

void OrbitCamera::SwitchVirtualCamera(unsigned virtualType) {
  if (virtualType == 0) return;
  Engine::Transform* container = FindContainer();
  if (container == nullptr) return;
  // All are switched off before the wanted one is looked up, so a number with no match leaves them
  // off and m_activeVirtualCamera as it was.
  for (Engine::Transform* child : container->Children()) child->GetGameObject()->SetActive(false);
  const std::string name = "vcam" + std::to_string(virtualType);
  for (Engine::Transform* child : container->Children()) {
    if (child->GetGameObject()->GetName() != name) continue;
    child->GetGameObject()->SetActive(true);
    if (auto* vcam = child->GetGameObject()->GetComponent<VirtualCamera>()) {
      m_activeVirtualCamera = vcam;
      SyncVirtualCamera(vcam);
    }
    return;
  }
  Engine::Console::Error("no VirtualCamera type: " + std::to_string(virtualType));
}

// Works against the direction of the setters: the rig takes over what the camera holds, so a
// switch keeps the new camera's own framing instead of forcing the old one on it.
void OrbitCamera::SyncVirtualCamera(VirtualCameraBase* vcam) {
  if (vcam == nullptr) return;
  if (!m_brain) {
    if (Engine::Camera* main = Engine::Camera::main())
      m_brain = main->GetGameObject()->GetComponent<Engine::CameraBrain>();
  }
  m_followedTransform = vcam->Follow();
  float fov = 0.0f;
  if (AsSingle(vcam) != nullptr) {
    // Without a framing body the rig keeps its distance, offset and damping, but still takes the
    // angles and field of view below.
    if (FramingBody* body = FramingBodyOf(vcam)) {
      distance = body->cameraDistance;
      aimOffset = body->trackedObjectOffset;
      damping = {body->xDamping, body->yDamping, body->zDamping};
    }
    fov = vcam->lens.fieldOfView;
  } else if (dynamic_cast<FreeLookCamera*>(vcam) != nullptr) {
    fov = vcam->lens.fieldOfView;
  } else {
    // Other kinds hand over their follow target and nothing more.
    return;
  }
  const glm::vec3 euler = vcam->GetTransform()->GetEulerAngles();
  pitchAngle = euler.x;
  yawAngle = euler.y;
  if (Engine::CameraBrain* brain = m_brain.Get()) {
    if (Engine::Camera* output = brain->OutputCamera()) output->fieldOfView = fov;
  }
}

void OrbitCamera::SetFollowTransform(Engine::Transform* transform) {
  if (VirtualCameraBase* vcam = m_activeVirtualCamera.Get()) {
    vcam->SetFollow(transform);
    vcam->SetLookAt(transform);
  }
  m_followedTransform = transform;
}

void OrbitCamera::ClearFollowTransform() {
  SetFollowTransform(nullptr);
}

// The limits are not applied here; OnFreshZoom clamps before calling. On a free-look camera
// distance 3 gives a field of view of 17, 10 gives 45 and 18 gives 77.
void OrbitCamera::SetDistance(float value) {
  VirtualCameraBase* vcam = m_activeVirtualCamera.Get();
  if (FramingBody* body = FramingBodyOf(vcam)) {
    body->cameraDistance = value;
  } else if (auto* freeLook = dynamic_cast<FreeLookCamera*>(vcam)) {
    freeLook->lens.fieldOfView = (value - 10.0f) * 4.0f + 45.0f;
  }
  distance = value;
}

// Replaces one angle and keeps the camera's yaw and roll. On a free-look camera 0 degrees is the
// axis middle, 0.5, and 45 degrees is 0.75.
void OrbitCamera::SetPitchAngle(float value) {
  VirtualCameraBase* vcam = m_activeVirtualCamera.Get();
  if (FramingBodyOf(vcam) != nullptr) {
    const glm::vec3 euler = vcam->GetTransform()->GetEulerAngles();
    vcam->GetTransform()->SetEulerAngles({value, euler.y, euler.z});
  } else if (auto* freeLook = dynamic_cast<FreeLookCamera*>(vcam)) {
    freeLook->verticalAxis.value = value / 180.0f + 0.5f;
  }
  pitchAngle = value;
}

void OrbitCamera::SetYawAngle(float value) {
  VirtualCameraBase* vcam = m_activeVirtualCamera.Get();
  if (FramingBodyOf(vcam) != nullptr) {
    const glm::vec3 euler = vcam->GetTransform()->GetEulerAngles();
    vcam->GetTransform()->SetEulerAngles({euler.x, value, euler.z});
  } else if (auto* freeLook = dynamic_cast<FreeLookCamera*>(vcam)) {
    // The simple-follow axis takes a change, so yawAngle must still hold the old value here: going
    // from 30 to 42 writes 12. Storing it earlier would make the change 0.
    freeLook->horizontalAxis.value =
        freeLook->bindingMode == Engine::BindingMode::SimpleFollowWithWorldUp ? value - yawAngle : value;
  }
  yawAngle = value;
}

void OrbitCamera::SetAimOffset(glm::vec3 offset) {
  VirtualCameraBase* vcam = m_activeVirtualCamera.Get();
  if (FramingBody* body = FramingBodyOf(vcam)) {
    body->trackedObjectOffset = offset;
  } else if (auto* freeLook = dynamic_cast<FreeLookCamera*>(vcam)) {
    for (int i = 0; i < FreeLookCamera::kRigCount; ++i) {
      VirtualCamera* rig = freeLook->GetRig(i);
      // Rigs that are missing or aim by something other than a composer are passed over.
      if (auto* composer = rig != nullptr ? dynamic_cast<Engine::Composer*>(rig->Aim()) : nullptr) {
        composer->trackedObjectOffset = offset;
      }
    }
  }
  aimOffset = offset;
}

void OrbitCamera::SetDamping(glm::vec3 value) {
  if (FramingBody* body = FramingBodyOf(m_activeVirtualCamera.Get())) {
    body->xDamping = value.x;
    body->yDamping = value.y;
    body->zDamping = value.z;
  }
}

// On a free-look camera SetDistance writes this same lens field, so the later of the two calls
// wins.
void OrbitCamera::SetFieldOfView(float fov) {
  VirtualCameraBase* vcam = m_activeVirtualCamera.Get();
  if (AsSingle(vcam) != nullptr || dynamic_cast<FreeLookCamera*>(vcam) != nullptr)
    vcam->lens.fieldOfView = fov;
}

// SyncVirtualCamera reads the distance back from the camera switched to, so writing it to the
// prepared cameras with a framing body carries it across a switch.
void OrbitCamera::SetAllVirtualCameraDistance(float value) {
  if (Engine::Transform* container = FindContainer()) {
    for (Engine::Transform* child : container->Children()) {
      for (auto* vcam : child->GetGameObject()->GetComponents<VirtualCameraBase>()) {
        if (FramingBody* body = FramingBodyOf(vcam)) body->cameraDistance = value;
      }
    }
  }
  distance = value;
}

void OrbitCamera::SetAllVirtualCameraAimOffset(glm::vec3 offset) {
  if (Engine::Transform* container = FindContainer()) {
    for (Engine::Transform* child : container->Children()) {
      for (auto* vcam : child->GetGameObject()->GetComponents<VirtualCameraBase>()) {
        if (FramingBody* body = FramingBodyOf(vcam)) body->trackedObjectOffset = offset;
      }
    }
  }
  aimOffset = offset;
}

void OrbitCamera::ShakeCamera(glm::vec3 position, glm::vec3 velocity, float amplitudeGain,
                              float frequencyGain, float stustainTime) {
  VirtualCameraBase* vcam = m_activeVirtualCamera.Get();
  if (vcam == nullptr) return;
  auto* source = vcam->GetGameObject()->GetComponent<Engine::ImpulseSource>();
  if (source == nullptr) return;
  // These values stay in the source after the call, and have to be set before the impulse is
  // generated from them.
  source->definition.amplitudeGain = amplitudeGain;
  source->definition.frequencyGain = frequencyGain;
  source->definition.timeEnvelope.sustainTime = stustainTime;
  source->GenerateImpulseAt(position, velocity);
}

void OrbitCamera::OnSingleMove(float /*x*/, float /*y*/, glm::vec2 pos) {
  if (InJoystickCorner(pos) || !isCanFingerMove) return;
  // At rest the setters may have moved the angles since the last drag, so the targets start again
  // from where the camera is now.
  if (m_isSliderOverAngle) {
    m_targetXAngle = yawAngle;
    m_targetYAngle = std::clamp(pitchAngle, minPitchAngle, maxPitchAngle);
  }
  // Zero in m_currX and m_currY means no earlier position: the first event of a drag just records
  // where the pointer is, and turning starts with the second.
  if (!m_isMoving) {
    m_isMoving = true;
    m_currX = m_currY = 0.0f;
  }
  if (isCanYawAngle) {
    const float previous = m_currX;
    m_currX = pos.x;
    if (previous != 0.0f) {
      m_isSliderOverAngle = false;
      m_targetXAngle += (pos.x - previous) * m_baseXSpeed;
    }
  }
  if (isCanPitchAngle) {
    const float previous = m_currY;
    m_currY = pos.y;
    if (previous != 0.0f) {
      m_isSliderOverAngle = false;
      // Subtracted, so moving to a larger y lowers the pitch: 240 pixels of a 1080 pixel height
      // take off 10 degrees. The target is then held within the pitch limits, while the yaw target
      // may run past a full turn.
      m_targetYAngle -= (pos.y - previous) * m_baseYSpeed;
    }
    m_targetYAngle = ClampAngle(m_targetYAngle, minPitchAngle, maxPitchAngle);
  }
}

// The easing goes on to its targets; Ease merely changes to the other pair of maximum speeds.
void OrbitCamera::OnSlideMoveFinish(float /*x*/, float /*y*/) {
  m_isMoving = false;
}

void OrbitCamera::OnZoomMoveFinish(ZoomTouchState /*from*/, ZoomTouchState /*to*/) {}

// Uses the direction and ignores the amount: a frame of spreading takes 10 to 9.35, and 3.2 stops
// at the default minimum of 3.
void OrbitCamera::OnFreshZoom(float /*zoomDelta*/, ZoomTouchState zoomState) {
  if (zoomState == ZoomTouchState::NONE || !isCanFingerZoom) return;
  if (zoomState == ZoomTouchState::INTING) {
    distance -= m_zoomSpeed;
  } else if (zoomState == ZoomTouchState::OUTING) {
    distance += m_zoomSpeed;
  }
  distance = std::clamp(distance, minDistance, maxDistance);
  SetDistance(distance);
}

void OrbitCamera::OnLateUpdate() {
  Ease();
}

void OrbitCamera::Ease() {
  if (m_isSliderOverAngle) return;
  float yaw = yawAngle;
  float target = m_targetXAngle;
  // Arrival is judged within one turn, but the movement below uses the raw target. From 350 to 370
  // the yaw goes on upwards, and near the end both become 10.
  if (std::fabs(ClampAngle(yaw, -360.0f, 360.0f) - ClampAngle(target, -360.0f, 360.0f)) < 0.1f) {
    m_targetXAngle = yaw = target = ClampAngle(target, -360.0f, 360.0f);
  }
  float pitch = pitchAngle;
  if (std::fabs(pitch - m_targetYAngle) < 0.1f) pitch = m_targetYAngle;
  // Returns without writing, so the camera rests on its last written angles, less than 0.1 degree
  // from the targets.
  if (yaw == target && pitch == m_targetYAngle) {
    m_currX = m_currY = 0.0f;
    m_isSliderOverAngle = true;
    // The next yaw easing starts fast and slows down: with the finger down the fraction is 1.008 +
    // (0.304 - 1.008) × 0.3, about 0.8 of the gap in the first frame, then falls towards 0.304.
    // Pitch starts from 0 and builds up, with about 0.06 first.
    m_currXSpeed = m_xMinSpeed;
    m_currYSpeed = 0.0f;
    return;
  }
  m_currXMaxSpeed = m_isMoving ? m_movingXMaxSpeed : m_noMovingXMaxSpeed;
  m_currYMaxSpeed = m_isMoving ? m_movingYMaxSpeed : m_noMovingYMaxSpeed;
  m_currXSpeed += (m_currXMaxSpeed - m_currXSpeed) * Clamp01(m_xLerpSpeed);
  m_currYSpeed += (m_currYMaxSpeed - m_currYSpeed) * Clamp01(m_addYSpeed);
  // Clamping the fraction to 1 keeps a step from overshooting its target.
  if (isCanPitchAngle) SetPitchAngle(pitch + (m_targetYAngle - pitch) * Clamp01(m_currYSpeed));
  SetYawAngle(yaw + (target - yaw) * Clamp01(m_currXSpeed));
}

}  // namespace HarlGame
