/*
 * Turns one frame's mouse or touch state into a reading, then into at most one drag or zoom event.
 * Step calls Scan, which fills a record through the pointer or the touch walk; Step then compares
 * it with the reading kept from the previous frame, since the start and end of a gesture show only
 * in that difference. Two flags live across frames: m_isFirstMove says that the gesture has not
 * been judged yet, m_isMoveFromUI that it began over the UI and is to be ignored. Both go back to
 * their start values when the gesture ends.
 */
#include "camera/CameraInputHelp.h"

#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

namespace HarlGame {

namespace {
using Engine::Input;
using Engine::TouchPhase;

constexpr const char* kJoystickObjectName = "JiggleControlBG";
constexpr const char* kJoystickTag = "CoexistWithCamera";
}  // namespace

// Scan asks this before TouchMode, so where both hold the mouse is read and the touches are not.
bool CameraInputHelp::PointerMode() {
  using Engine::Application;
  return Application::isEditor() || Application::platform() == Engine::RuntimePlatform::WindowsPlayer;
}

bool CameraInputHelp::TouchMode() {
  return Engine::Application::isMobilePlatform();
}

// Name and tag are cleared first, so a hit from an earlier touch can't pass for the joystick. They
// stay empty when the event system itself reports the pointer over an object, because no raycast
// is made then.
bool CameraInputHelp::IsMouseOverUI(glm::vec2 position) {
  m_currOverUIName.clear();
  m_currObjTag.clear();
  Engine::EventSystems::EventSystem* system = Engine::EventSystems::EventSystem::current();
  if (!isCheckMouseOverUI || system == nullptr) return false;
  if (system->IsPointerOverGameObject()) return true;
  Engine::EventSystems::PointerEventData pointer(system);
  pointer.position = position;
  system->RaycastAll(pointer, m_hits);
  if (m_hits.empty()) return false;
  if (Engine::GameObject* hit = m_hits.front().gameObject.Get()) {
    m_currOverUIName = hit->GetName();
    m_currObjTag = hit->tag();
  }
  // A hit whose object is gone still counts as UI, with name and tag left empty.
  return true;
}

// The pool is a stack: m_cameraInputCount is both the number of free records and the index where
// the next returned one goes. With 2 free, slot 1 is taken and 1 remains; with 0, a default record
// serves instead.
CameraInputInfo CameraInputHelp::TakeRecord() {
  if (m_cameraInputCount == 0) return CameraInputInfo{};
  CameraInputInfo& slot = m_cameraInputList[static_cast<std::size_t>(--m_cameraInputCount)];
  CameraInputInfo record = slot;
  slot.Init();
  return record;
}

// A full pool drops the record, which costs nothing as records are plain values. Init comes before
// storing so that TakeRecord hands out default fields.
void CameraInputHelp::ReturnRecord(CameraInputInfo record) {
  if (m_cameraInputCount >= static_cast<int>(m_cameraInputList.size())) return;
  record.Init();
  m_cameraInputList[static_cast<std::size_t>(m_cameraInputCount++)] = record;
}

// Compares the touches' distance with the one stored by the previous call: 100 pixels then 112
// gives +12, a spread. Both arguments must be valid indexes into this frame's touch list.
float CameraInputHelp::PinchAmount(int left, int right) {
  const Engine::Touch& a = Input::touches()[static_cast<std::size_t>(left)];
  const Engine::Touch& b = Input::touches()[static_cast<std::size_t>(right)];
  float amount = 0.0f;
  // A second finger that has just landed has no earlier distance of its own, so the amount stays 0
  // and the positions are merely stored.
  if (b.phase != TouchPhase::Began) {
    amount = glm::length(a.position - b.position) - glm::length(m_oldLeftPos - m_oldRightPos);
  }
  m_oldLeftPos = a.position;
  m_oldRightPos = b.position;
  return amount;
}

void CameraInputHelp::ScanPointer(CameraInputInfo& info, bool& returnedEarly) {
  const glm::vec2 mouse = Input::mousePosition();
  // A held button that began over the UI falls through to the wheel test, so the wheel can still
  // zoom during it.
  if (Input::GetMouseButton(0) && !m_isMoveFromUI) {
    // The UI matters just on the first frame of a press; a drag begun elsewhere goes on when it
    // crosses a UI object.
    if (IsMouseOverUI(mouse) && m_isFirstMove) {
      m_isMoveFromUI = true;
      m_isFirstMove = false;
      returnedEarly = true;
      return;
    }
    m_isFirstMove = false;
    info.paramX = Input::GetAxis("Mouse X");
    info.paramY = Input::GetAxis("Mouse Y");
    info.postion = mouse;
    info.fingerState = FingerState::SINGLE;
  } else if (Input::GetAxis("Mouse ScrollWheel") != 0.0f && !IsMouseOverUI(mouse)) {
    info.fingerState = FingerState::MULTI;
    info.paramDelta = Input::GetAxis("Mouse ScrollWheel");
    isControllingCamera = true;
  }
  if (Input::GetMouseButtonUp(0)) {
    m_isMoveFromUI = false;
    m_isFirstMove = true;
  }
}

void CameraInputHelp::ScanTouches(CameraInputInfo& info, bool& returnedEarly) {
  const std::vector<Engine::Touch>& touches = Input::touches();
  if (touches.empty()) {
    m_isMoveFromUI = false;
    m_isFirstMove = true;
    info.fingerID = -1;
    m_jiggleFingerId = -1;
    return;
  }
  int cameraTouches = 0;
  int moving = -1;
  bool ended = false;
  // The first touch not owned by the joystick becomes paramLeft and the second paramRight. The
  // second one's phase is not looked at here.
  for (std::size_t i = 0; i < touches.size(); ++i) {
    const Engine::Touch& touch = touches[i];
    const int index = static_cast<int>(i);
    const bool overUI = IsMouseOverUI(touch.position);
    // Relies on the IsMouseOverUI call just above for name and tag. Keeping the finger's id lets
    // the joystick hold on to it after it slides off the object.
    if (m_currOverUIName == kJoystickObjectName || m_currObjTag == kJoystickTag)
      m_jiggleFingerId = touch.fingerId;
    if (touch.fingerId == m_jiggleFingerId) {
      if (touch.phase == TouchPhase::Ended) m_jiggleFingerId = -1;
      continue;
    }
    if (cameraTouches == 1) {
      info.paramRight = index;
      cameraTouches = 2;
      continue;
    }
    if (cameraTouches == 0) {
      info.paramLeft = index;
      info.postion = touch.position;
    }
    ++cameraTouches;
    if (m_isMoveFromUI) {
      if (touch.phase == TouchPhase::Ended) {
        info.fingerID = -1;
        ended = true;
      }
    } else if (touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary) {
      // Leaves fingerState at NONE, so Step sees no gesture in this frame.
      if (overUI && m_isFirstMove) {
        m_isMoveFromUI = true;
        m_isFirstMove = false;
        returnedEarly = true;
        return;
      }
      info.fingerID = touch.fingerId;
      m_isFirstMove = false;
      info.postion = touch.position;
      moving = index;
    } else if (touch.phase == TouchPhase::Ended) {
      info.fingerID = -1;
      ended = true;
    }
  }
  // Exactly two: a third camera touch makes the count 3 and no pinch is read.
  if (cameraTouches == 2 && !m_isMoveFromUI && !isFirstPressOverUi) {
    info.fingerState = FingerState::MULTI;
    info.paramDelta = PinchAmount(info.paramLeft, info.paramRight);
    // m_zoomState still holds the previous frame's value here, because Step clears it after Scan.
    // The frame after a zoom therefore reads as NONE, which lets Step raise zoomMoveFinish.
    isControllingCamera = true;
  } else if (moving != -1 && m_zoomState == ZoomTouchState::NONE) {
    const glm::vec2 change = touches[static_cast<std::size_t>(moving)].deltaPosition;
    info.fingerState = FingerState::SINGLE;
    info.paramX = change.x;
    info.paramY = change.y;
    isControllingCamera = true;
  }
  if (ended) {
    m_isMoveFromUI = false;
    m_isFirstMove = true;
    info.fingerID = -1;
  }
}

CameraInputInfo CameraInputHelp::Scan() {
  // Must precede the reset below: it asks whether the previous scan controlled the camera.
  if (m_isMoveByJoystick && !isControllingCamera && !joystickMoveWithOutControllingCamera.Empty()) {
    joystickMoveWithOutControllingCamera.Invoke();
  }
  isControllingCamera = false;
  CameraInputInfo info = TakeRecord();
  bool returnedEarly = false;
  if (PointerMode()) {
    ScanPointer(info, returnedEarly);
  } else if (TouchMode()) {
    ScanTouches(info, returnedEarly);
  }
  // Returning here keeps a pending interruptCameraInput for a later scan.
  if (returnedEarly) return info;
  if (interruptCameraInput) {
    interruptCameraInput = false;
    m_isMoveFromUI = false;
    m_isFirstMove = true;
    info.fingerID = -1;
    m_jiggleFingerId = -1;
  }
  return info;
}

void CameraInputHelp::Step() {
  // While time stands still nothing is read, and the last reading stays for comparison.
  if (Engine::Time::deltaTime() <= 0.0f) return;
  CameraInputInfo info = Scan();
  CameraInputInfo last = m_lastInputInfo;
  m_lastZoomState = m_zoomState;
  m_zoomState = ZoomTouchState::NONE;
  const bool mobile = Engine::Application::isMobilePlatform();

  // A single finger right after a pinch frame is refused. On mobile the finger must also be the
  // one already dragging, or any finger if none is.
  const bool dragAccepted =
      info.fingerState == FingerState::SINGLE && last.fingerState != FingerState::MULTI &&
      ((mobile && info.fingerID != -1 && (info.fingerID == m_lastFingerID || m_lastFingerID == -1)) ||
       PointerMode());
  if (info.fingerState == FingerState::MULTI) {
    if (std::fabs(info.paramDelta) > minZoomDelta) {
      const ZoomTouchState state = info.paramDelta > 0.0f ? ZoomTouchState::INTING : ZoomTouchState::OUTING;
      m_zoomState = state;
      zoomMove.Invoke(info.paramDelta, state);
    }
  } else if (info.fingerState == FingerState::NONE && last.fingerState == FingerState::MULTI) {
    if (m_lastZoomState != ZoomTouchState::NONE) zoomMoveFinish.Invoke(m_lastZoomState, ZoomTouchState::NONE);
  } else if (dragAccepted) {
    // The dead zone applies until the drag has started: with the default 2, amounts (1.5, 3)
    // become (0, 3), and later frames pass unfiltered.
    if (!m_isSingleMove) {
      if (std::fabs(info.paramX) < minSingleDelta) info.paramX = 0.0f;
      if (std::fabs(info.paramY) < minSingleDelta) info.paramY = 0.0f;
    }
    if ((info.paramX != 0.0f || info.paramY != 0.0f) && !singleMove.Empty()) {
      if (mobile) m_lastFingerID = info.fingerID;
      m_isSingleMove = true;
      singleMove.Invoke(info.paramX, info.paramY, info.postion);
    }
  } else {
    // On mobile a change of finger also ends the drag: if finger 2 dragged and finger 5 is read,
    // the drag finishes now and finger 5 may start one next frame.
    const bool dragEnded = (last.fingerState == FingerState::SINGLE &&
                            info.fingerState == FingerState::NONE && !slideMoveFinish.Empty()) ||
                           (mobile && m_lastFingerID != -1 && m_lastFingerID != info.fingerID);
    if (dragEnded) {
      m_lastFingerID = -1;
      if (mobile || (PointerMode() && Input::GetMouseButtonUp(0))) {
        m_isSingleMove = false;
        slideMoveFinish.Invoke(last.paramX, last.paramY);
      }
    }
    ReturnRecord(last);
  }
  // Stored after the dead zone, so slideMoveFinish reports the filtered amounts.
  m_lastInputInfo = info;
}

}  // namespace HarlGame
