#pragma once
// One frame's gesture reading, and the kinds of gesture and pinch direction it reports.
#include <glm/vec2.hpp>

namespace HarlGame {

enum class FingerState { NONE = 0, SINGLE = 1, MULTI = 2 };

enum class ZoomTouchState { NONE = 0, INTING = 1, OUTING = 2, STAY = 3 };

struct CameraInputInfo {
  FingerState fingerState = FingerState::NONE;
  float paramX = 0.0f;      // drag amount this frame, x (touch: pixels; pointer: "Mouse X")
  float paramY = 0.0f;      // drag amount this frame, y
  int paramLeft = -1;       // index in this frame's touch list of the first camera touch
  int paramRight = -1;      // index of the second camera touch
  float paramDelta = 0.0f;  // pinch amount (touch: change of the touches' distance; pointer: the wheel)
  glm::vec2 postion{0.0f};  // the pointer's screen position (the name is the scripts')
  int fingerID = -1;        // the finger that moved this frame; -1 for none or when a touch ended

  void Init() { *this = CameraInputInfo{}; }
};

}  // namespace HarlGame
