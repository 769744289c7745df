/*
 * Checks how input fed between frames reaches the code that reads it. InputFeed collects changes,
 * and the next Frame() publishes them as the state that the static Input queries return. Down and
 * up edges, movement, scroll and text last for one frame, while buttons and keys stay held until a
 * release is fed. The key name table is checked separately, without the frame loop.
 */
#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "engine/input/Input.h"
#include "support/EngineFixture.h"

namespace {

using Engine::Input;
using Engine::InputFeed;
using Engine::KeyCode;

class InputTest : public TestSupport::EngineTest {};

TEST_F(InputTest, FedStateIsPublishedPerFrameWithOneFrameEdges) {
  // Gives the mouse a position one frame early, so the axes below have something to measure from:
  // 110 - 100 = 10 and 45 - 50 = -5.
  InputFeed::SetMousePosition({100, 50});
  Frame();
  InputFeed::SetMousePosition({110, 45});
  InputFeed::SetMouseButton(0, true);
  InputFeed::AddScroll(0.5f);
  InputFeed::SetTouches({{7, {10, 10}, {2, 0}, Engine::TouchPhase::Ended}});
  EXPECT_FALSE(Input::GetMouseButton(0));  // nothing changes before the frame
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 10.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -5.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.5f);
  ASSERT_EQ(Input::touchCount(), 1);
  // GetTouch takes an index into the current touches, not a finger id: index 0 holds finger 7.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
  EXPECT_EQ(Input::touchCount(), 0);  // an ended touch is seen for one frame
  EXPECT_THROW(Input::GetTouch(0), Engine::OutOfRangeError);
  InputFeed::SetMouseButton(0, false);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, GoingTouchesBecomeStationaryWithoutDelta) {
  // The touches are fed once and two frames follow. In the second, a touch that has not ended
  // keeps its position but loses its delta and its Began or Moved phase.
  InputFeed::SetTouches(
      {{1, {5, 5}, {0, 0}, Engine::TouchPhase::Began}, {2, {9, 9}, {3, 3}, Engine::TouchPhase::Moved}});
  Frame();
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).phase, Engine::TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(1).deltaPosition, glm::vec2(0.0f));
  EXPECT_EQ(Input::GetTouch(1).position, glm::vec2(9.0f));
}

TEST_F(InputTest, KeysAreHeldUntilReleasedAndTextLastsOneFrame) {
  InputFeed::SetKey(KeyCode::A, true);
  InputFeed::SetKey(KeyCode::LeftShift, true);
  InputFeed::AddText("A");
  // Text added twice before a frame is joined in order.
  InputFeed::AddText("中");
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
  EXPECT_TRUE(Input::GetKey(KeyCode::LeftShift));
  EXPECT_TRUE(Input::anyKeyDown());
  EXPECT_EQ(Input::inputString(), "A中");
  Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::A));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
  EXPECT_FALSE(Input::anyKeyDown());
  EXPECT_EQ(Input::inputString(), "");
  InputFeed::SetKey(KeyCode::A, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
  EXPECT_TRUE(Input::anyKey());  // shift is still held
  // None and values that name no key read as not held, even while another key is down, and do not
  // throw.
  EXPECT_FALSE(Input::GetKey(KeyCode::None));
  EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(5000)));
}

TEST(KeyCodeTest, NamesRoundTrip) {
  // Checks both directions for the whole table, so two different keys sharing a name would fail
  // here.
  for (const auto& entry : Engine::KeyCodeNames()) {
    EXPECT_EQ(Engine::KeyCodeFromName(entry.name), entry.key);
    EXPECT_EQ(Engine::KeyCodeToName(entry.key), entry.name);
  }
  EXPECT_EQ(Engine::KeyCodeFromName("Escape"), KeyCode::Escape);
  // Names are case-sensitive.
  EXPECT_EQ(Engine::KeyCodeFromName("escape"), std::nullopt);
  // A value without a name turns into "None", while an unknown name gives nullopt.
  EXPECT_EQ(Engine::KeyCodeToName(static_cast<KeyCode>(200)), "None");
}

}  // namespace
