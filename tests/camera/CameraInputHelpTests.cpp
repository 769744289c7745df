/*
 * Feeds scripted touches, mouse states and wheel steps through the simulated input one frame at a
 * time, then compares the text log of the camera events raised in that frame. Consecutive calls
 * within a test form one continuous gesture, so each expectation depends on the frames before it.
 * A drag logs "move" with its x and y amounts and the position; a pinch or wheel step logs "zoom"
 * with the amount and a direction, 1 for positive and 2 for negative. The platform selects whether
 * touches, the mouse or nothing is read.
 */
#include <gtest/gtest.h>

#include "camera/CameraFixture.h"

namespace {

using CameraTest::Log;
using CameraTest::T;
using CameraTest::TouchPhase;

class CameraInputHelpTest : public CameraTest::CameraTest {};

// The dead zone works per axis and applies only to the frame that starts the drag: of (1.5, 3) the
// x part is dropped and the y part passes, giving "move 0 3".
TEST_F(CameraInputHelpTest, ADragHasADeadZoneAtItsStartAndEndsWithItsLastAmounts) {
  EXPECT_EQ(Touches({T(0, {500, 500}, TouchPhase::Began)}), Log{});
  EXPECT_EQ(Touches({T(0, {501.5f, 503}, TouchPhase::Moved, {1.5f, 3})}), Log{"move 0 3 @501.5,503"});
  // The drag is already running, so an amount of 1 passes although 1.5 was dropped a frame
  // earlier.
  EXPECT_EQ(Touches({T(0, {502.5f, 503}, TouchPhase::Moved, {1, 0})}), Log{"move 1 0 @502.5,503"});
  // The ended touch carries no amounts of its own; 1 and 0 are remembered from the last move.
  EXPECT_EQ(Touches({T(0, {502.5f, 503}, TouchPhase::Ended)}), Log{"move end 1 0"});
  EXPECT_EQ(Touches({}), Log{});
  // A fresh drag has the dead zone again.
  Touches({T(0, {500, 500}, TouchPhase::Began)});
  // Both axes lie inside the dead zone, so no event is raised at all, not even a move of 0 0.
  EXPECT_EQ(Touches({T(0, {501, 501}, TouchPhase::Moved, {1, 1})}), Log{});
}

TEST_F(CameraInputHelpTest, AFrameWithoutTimeChangesNothing) {
  Touches({T(0, {500, 500}, TouchPhase::Began)});
  // The last argument gives the frame zero duration. Its 10 units are dropped rather than carried
  // over: the next frame reports 10, not 20.
  EXPECT_EQ(Touches({T(0, {510, 500}, TouchPhase::Moved, {10, 0})}, 0.0), Log{});
  EXPECT_EQ(Touches({T(0, {520, 500}, TouchPhase::Moved, {10, 0})}), Log{"move 10 0 @520,500"});
}

// The amount is the change in finger distance since the previous frame. The distance starts at 100
// and grows to 104, and that change of 4 is not above the threshold. It still becomes the new
// base, so 208.5 on the right gives 4.5 and not 8.5. Shrinking to 103.5 then gives -5 with
// direction 2.
TEST_F(CameraInputHelpTest, PinchFramesCountAboveTheThresholdAndEndWithTheLastDirection) {
  EXPECT_EQ(Touches({T(0, {100, 100}, TouchPhase::Began), T(1, {200, 100}, TouchPhase::Began)}), Log{});
  struct Step {
    float rightX;
    Log expected;
  };
  for (const Step& step : {Step{204, {}}, Step{208.5f, {"zoom 4.5 1"}}, Step{203.5f, {"zoom -5 2"}}}) {
    EXPECT_EQ(
        Touches({T(0, {100, 100}, TouchPhase::Stationary), T(1, {step.rightX, 100}, TouchPhase::Moved)}),
        step.expected)
        << step.rightX;
  }
  // One finger lifts after a zooming frame: no drag in that frame, the pinch ends.
  EXPECT_EQ(Touches({T(0, {110, 100}, TouchPhase::Moved, {10, 0})}), Log{"zoom end 2 0"});
  // The finger that stayed down can drag from the next frame on, without a new Began.
  EXPECT_EQ(Touches({T(0, {120, 100}, TouchPhase::Moved, {10, 0})}), Log{"move 10 0 @120,100"});
}

TEST_F(CameraInputHelpTest, APinchWhoseLastFrameStayedUnderTheThresholdEndsSilently) {
  Touches({T(0, {100, 100}, TouchPhase::Began), T(1, {200, 100}, TouchPhase::Began)});
  // A change of 2 raises no zoom, so there is nothing to end when both fingers lift.
  EXPECT_EQ(Touches({T(0, {100, 100}, TouchPhase::Stationary), T(1, {202, 100}, TouchPhase::Moved)}), Log{});
  EXPECT_EQ(Touches({}), Log{});
}

// Touches 0 and 2 both move in the same frame, yet a single move is logged, with the 20 of touch 2
// and not the 10 of touch 0.
TEST_F(CameraInputHelpTest, ThreeTouchesNeverPinchAndTheDragFollowsTheLastMovingOne) {
  Touches({T(0, {100, 500}, TouchPhase::Began), T(1, {900, 500}, TouchPhase::Began),
           T(2, {1500, 500}, TouchPhase::Began)});
  EXPECT_EQ(Touches({T(0, {110, 500}, TouchPhase::Moved, {10, 0}), T(1, {900, 500}, TouchPhase::Stationary),
                     T(2, {1520, 500}, TouchPhase::Moved, {20, 0})}),
            Log{"move 20 0 @1520,500"});
}

TEST_F(CameraInputHelpTest, WithFirstPressOverUiTwoFingersDragByTheFirst) {
  input->isFirstPressOverUi = true;
  Touches({T(0, {100, 500}, TouchPhase::Began), T(1, {900, 500}, TouchPhase::Began)});
  // The finger distance grows from 800 to 840, which would otherwise be a clear pinch. With the
  // flag set, the amounts of touch 0 are reported as a drag instead.
  EXPECT_EQ(Touches({T(0, {110, 500}, TouchPhase::Moved, {10, 0}), T(1, {950, 500}, TouchPhase::Moved)}),
            Log{"move 10 0 @110,500"});
}

TEST_F(CameraInputHelpTest, AGestureStartingOverUiBlocksEveryCameraGestureUntilTheTouchEnds) {
  PanelAt("button", {300, 300}, {200, 200});
  Touches({T(0, {300, 300}, TouchPhase::Began)});
  EXPECT_EQ(Touches({T(0, {320, 300}, TouchPhase::Moved, {20, 0})}), Log{});
  EXPECT_FALSE(input->isControllingCamera);
  // A second finger outside the UI, even alone moving, does not steer the camera.
  EXPECT_EQ(Touches({T(0, {340, 300}, TouchPhase::Moved, {20, 0}), T(1, {1500, 500}, TouchPhase::Began)}),
            Log{});
  EXPECT_EQ(
      Touches({T(0, {340, 300}, TouchPhase::Stationary), T(1, {1550, 500}, TouchPhase::Moved, {50, 0})}),
      Log{});
  // Only the finger that began on the button lifts. The other one stays down and may steer from
  // the next frame, although it was blocked until now.
  Touches({T(0, {340, 300}, TouchPhase::Ended), T(1, {1550, 500}, TouchPhase::Stationary)});
  EXPECT_EQ(Touches({T(1, {1600, 500}, TouchPhase::Moved, {50, 0})}), Log{"move 50 0 @1600,500"});

  input->isCheckMouseOverUI = false;  // the test switched off: the UI no longer blocks
  EXPECT_FALSE(input->IsMouseOverUI({300, 300}));
  input->isCheckMouseOverUI = true;
  EXPECT_TRUE(input->IsMouseOverUI({300, 300}));
  EXPECT_FALSE(input->IsMouseOverUI({800, 800}));
}

// Unlike the button panel above, this one takes just its own finger out of the camera input and
// leaves the second finger free to drag.
TEST_F(CameraInputHelpTest, ATouchOnTheJoystickIsLeftToIt) {
  PanelAt("JiggleControlBG", {200, 200}, {300, 300});
  Frame();  // laid out
  Touches({T(0, {200, 200}, TouchPhase::Began), T(1, {1200, 500}, TouchPhase::Began)});
  // Not a pinch: the joystick finger is not a camera touch, the other one drags.
  EXPECT_EQ(
      Touches({T(0, {230, 200}, TouchPhase::Moved, {30, 0}), T(1, {1250, 500}, TouchPhase::Moved, {50, 0})}),
      Log{"move 50 0 @1250,500"});
}

TEST_F(CameraInputHelpTest, InterruptEndsTheDragInTheNextFrameAndClearsItself) {
  Touches({T(0, {500, 500}, TouchPhase::Began)});
  Touches({T(0, {520, 500}, TouchPhase::Moved, {20, 0})});
  input->interruptCameraInput = true;
  // The interrupted frame reports the end with the amounts of the previous move; its own 20 units
  // are lost. The same finger then starts a new drag without another Began.
  EXPECT_EQ(Touches({T(0, {540, 500}, TouchPhase::Moved, {20, 0})}), Log{"move end 20 0"});
  EXPECT_FALSE(input->interruptCameraInput);
  EXPECT_EQ(Touches({T(0, {560, 500}, TouchPhase::Moved, {20, 0})}), Log{"move 20 0 @560,500"});
}

TEST_F(CameraInputHelpTest, ADifferentFingerEndsTheDragAndStartsAFreshOne) {
  Touches({T(0, {500, 500}, TouchPhase::Began)});
  Touches({T(0, {520, 500}, TouchPhase::Moved, {20, 0})});
  // The first finger is gone (cancelled by the system) and another one moves.
  EXPECT_EQ(Touches({T(1, {900, 500}, TouchPhase::Moved, {1, 5})}), Log{"move end 20 0"});
  EXPECT_EQ(Touches({T(1, {901, 505}, TouchPhase::Moved, {1, 5})}), Log{"move 0 5 @901,505"});
}

class PointerModeTest : public CameraTest::CameraTest {
 protected:
  PointerModeTest() { Engine::Application::SetPlatform(Engine::RuntimePlatform::WindowsEditor); }
  // Positions are absolute, so the drag amounts come from the difference to the previous call. The
  // log is cleared first, so the result holds this frame's events alone.
  Log Mouse(glm::vec2 position, bool held, float scroll = 0) {
    log.clear();
    Engine::InputFeed::SetMousePosition(position);
    Engine::InputFeed::SetMouseButton(0, held);
    Engine::InputFeed::AddScroll(scroll);
    Frame();
    return log;
  }
};

TEST_F(PointerModeTest, TheMouseDragsAndTheWheelIsAPinch) {
  // An unpressed frame places the pointer first; without it the press would have no known position
  // to measure 1.5 and 3 from.
  Mouse({500, 500}, false);
  EXPECT_EQ(Mouse({501.5f, 503}, true), Log{"move 0 3 @501.5,503"});
  EXPECT_FALSE(input->isControllingCamera);  // a mouse drag does not count as camera control
  EXPECT_EQ(Mouse({502.5f, 503}, true), Log{"move 1 0 @502.5,503"});
  EXPECT_EQ(Mouse({502.5f, 503}, false), Log{"move end 1 0"});
  EXPECT_EQ(Mouse({502.5f, 503}, false, 4.0f), Log{});  // a wheel step of 4 is not above the threshold
  // Even a wheel step too small to zoom counts as controlling the camera, unlike the mouse drag
  // above.
  EXPECT_TRUE(input->isControllingCamera);
  EXPECT_EQ(Mouse({502.5f, 503}, false, 4.5f), Log{"zoom 4.5 1"});
  EXPECT_EQ(Mouse({502.5f, 503}, false), Log{"zoom end 1 0"});
  EXPECT_EQ(Mouse({502.5f, 503}, false, -5.0f), Log{"zoom -5 2"});
}

TEST_F(PointerModeTest, APressOverUiIgnoresTheDragUntilRelease) {
  PanelAt("panel", {300, 300}, {200, 200});
  Mouse({300, 300}, false);
  EXPECT_EQ(Mouse({300, 300}, true), Log{});
  // The place of the press decides: the pointer has left the panel, but the drag stays ignored
  // while the button is held.
  EXPECT_EQ(Mouse({800, 800}, true), Log{});
  Mouse({800, 800}, false);
  EXPECT_EQ(Mouse({800, 800}, false, 5.0f), Log{"zoom 5 1"});
  Mouse({300, 300}, false);
  EXPECT_EQ(Mouse({300, 300}, false, 5.0f), Log{});  // no wheel over the UI
}

class OtherPlatformTest : public CameraTest::CameraTest {};

// Neither a moving touch nor a held mouse button produces an event on this platform.
TEST_F(OtherPlatformTest, ALinuxPlayerReadsNoInput) {
  Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
  Touches({T(0, {500, 500}, TouchPhase::Began)});
  EXPECT_EQ(Touches({T(0, {520, 500}, TouchPhase::Moved, {20, 0})}), Log{});
  Engine::InputFeed::SetMouseButton(0, true);
  Engine::InputFeed::SetMousePosition({900, 900});
  EXPECT_EQ(Touches({}), Log{});
}

}  // namespace
