#pragma once
// The gesture component on the main camera's object. Once per frame (its update) it reads the pointer input
// into a CameraInputInfo, compares it with the previous frame's and raises:
//   singleMove(x, y, position)   every frame of a one-finger drag (or a mouse drag), after a dead zone of
//                                minSingleDelta per axis at the drag's start;
//   slideMoveFinish(x, y)        when the drag ends, with its last frame's amounts;
//   zoomMove(delta, state)       every frame of a two-finger pinch (or a wheel turn) whose amount exceeds
//                                minZoomDelta; state INTING when the fingers spread, OUTING when they close;
//   zoomMoveFinish(state, NONE)  when a pinch whose last frame zoomed ends.
// A gesture whose first movement starts over the UI is ignored until a finger lifts or no finger is down
// (pointer mode: until the button is released). Pointer mode (the mouse's button 0 drags, the wheel
// zooms) runs in the editor and the Windows player, touch mode on mobile platforms; elsewhere nothing is
// read. Touches over a UI object named "JiggleControlBG" or tagged "CoexistWithCamera" belong to the
// on-screen joystick: that finger is left out of the walk until it lifts.
// The component knows no camera: the rigs add handlers to its events, and so may the scripts. Records are
// values recycled through a three-slot pool, so a frame allocates nothing. Main thread only.
#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "camera/CameraInputInfo.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ui/EventData.h"

namespace HarlGame {

class CameraInputHelp final : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "CameraInputHelp"; }

  bool isCheckMouseOverUI = true;
  Engine::Event<float, float, glm::vec2> singleMove;
  Engine::Event<float, ZoomTouchState> zoomMove;
  Engine::Event<ZoomTouchState, ZoomTouchState> zoomMoveFinish;
  float minZoomDelta = 4.0f;
  Engine::Event<float, float> slideMoveFinish;
  float minSingleDelta = 2.0f;
  bool isNeedMoveToBack = true;  // carried for the scripts
  Engine::Event<> joystickMoveWithOutControllingCamera;
  bool isControllingCamera = false;
  bool isFirstPressOverUi = false;
  bool interruptCameraInput = false;

  // Whether `position` (screen pixels) is over a UI object of the current event system. Also notes the
  // name and tag of the UI object hit, for the joystick test of the touch walk.
  bool IsMouseOverUI(glm::vec2 position);
  // The per-frame step; the engine runs it in the update, the scripts may run it too.
  void Step();

  void OnUpdate() override { Step(); }

 private:
  friend class Engine::Object;
  CameraInputHelp() = default;

  CameraInputInfo Scan();
  void ScanPointer(CameraInputInfo& info, bool& returnedEarly);
  void ScanTouches(CameraInputInfo& info, bool& returnedEarly);
  float PinchAmount(int left, int right);
  CameraInputInfo TakeRecord();
  void ReturnRecord(CameraInputInfo record);
  static bool PointerMode();
  static bool TouchMode();

  ZoomTouchState m_zoomState = ZoomTouchState::NONE;
  ZoomTouchState m_lastZoomState = ZoomTouchState::NONE;
  bool m_isMoveByJoystick = false;  // set by nothing in the host; raises the joystick event when set
  glm::vec2 m_oldLeftPos{0.0f};
  glm::vec2 m_oldRightPos{0.0f};
  CameraInputInfo m_lastInputInfo;
  bool m_isMoveFromUI = false;
  bool m_isFirstMove = true;
  bool m_isSingleMove = false;
  std::string m_currOverUIName;
  std::string m_currObjTag;
  int m_jiggleFingerId = -1;
  int m_lastFingerID = -1;
  std::array<CameraInputInfo, 3> m_cameraInputList{};
  int m_cameraInputCount = 0;
  std::vector<Engine::EventSystems::RaycastResult> m_hits;  // reused by every over-UI test
};

}  // namespace HarlGame
