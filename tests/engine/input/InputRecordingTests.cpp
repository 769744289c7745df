/*
 * Checks recorded input, stored as one JSON object per line and frame, in three steps: the parser
 * on its own, the replay of parsed frames through the frame loop, and a round trip that records
 * fed input to a temporary file and replays it. Parser tests need no engine state. The others
 * advance with the fixture's Frame() and read the result through the static Input queries. Lines
 * are matched to frames by number, counted from 1, so a recording or replay is started before the
 * first Frame().
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Time.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputReplay.h"
#include "support/EngineFixture.h"

namespace {

using Engine::Input;
using Engine::KeyCode;
using Engine::TouchPhase;

TEST(InputRecordingTest, ReadsEveryMemberOfALine) {
  const auto frames = Engine::ParseInputRecording(
      R"({"frame": 12, "touches": [{"fingerId": 0, "x": 960, "y": 540, "phase": "Began"}], )"
      R"("mouse": {"x": 10, "y": 20, "buttons": [true, false, false], "scroll": 0}, "keys": ["Escape"], "text": "abc"})"
      "\n\n{\"frame\": 13}\n");
  // The blank line between the two records is skipped, so frame 13 is the second entry and not an
  // error.
  ASSERT_EQ(frames.size(), 2u);
  const Engine::RecordedFrame& f = frames[0];
  EXPECT_EQ(f.frame, 12);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0], (Engine::RecordedTouch{0, {960, 540}, TouchPhase::Began}));
  ASSERT_TRUE(f.mouse);
  EXPECT_EQ(*f.mouse, (Engine::RecordedMouse{{10, 20}, {true, false, false}, 0}));
  EXPECT_EQ(f.keys, std::vector<KeyCode>{KeyCode::Escape});
  EXPECT_EQ(f.text, "abc");
  // Members left out of a line come back empty. For the mouse that is nullopt, which keeps "no
  // mouse on this line" apart from a mouse at the origin.
  EXPECT_EQ(frames[1], (Engine::RecordedFrame{13, {}, std::nullopt, {}, ""}));
}

TEST(InputRecordingTest, AMouseMemberLeftOutKeepsThePreviousState) {
  const auto frames = Engine::ParseInputRecording(
      "{\"frame\": 1, \"mouse\": {\"x\": 4, \"y\": 5, \"buttons\": [false, true], \"scroll\": 2}}\n"
      "{\"frame\": 2, \"mouse\": {\"x\": 7}}\n");
  // Only x was given, so y and the buttons carry over from frame 1. The two recorded buttons were
  // filled up to three with false. Scroll is an amount per frame and falls back to 0 instead of
  // keeping the 2.
  EXPECT_EQ(*frames[1].mouse, (Engine::RecordedMouse{{7, 5}, {false, true, false}, 0}));
}

TEST(InputRecordingTest, AMalformedLineIsReportedWithItsNumber) {
  // A bad text, the 1-based line its error must name, and a piece of the message. Matching a piece
  // leaves the rest of the wording free to change.
  struct Case {
    const char* text;
    int line;
    const char* fragment;
  };
  // Values are not coerced: "3" is no number, 1 is no button state, and 1.5 is no frame. A
  // repeated frame number is refused too. The two-line cases put a good line first, to show that
  // the line number is really counted.
  const Case cases[] = {
      {"{\"frame\": 1}\n{\"frame\": 2,", 2, "not JSON"},
      {"[1]", 1, "not an object"},
      {"{\"touches\": []}", 1, "no \"frame\""},
      {"{\"frame\": -1}", 1, "out of range"},
      {"{\"frame\": 1.5}", 1, "not an integer"},
      {"{\"frame\": 1}\n{\"frame\": 1}", 2, "does not follow frame 1"},
      {"{\"frame\": 1, \"mice\": {}}", 1, "unknown member \"mice\""},
      {"{\"frame\": 1, \"touches\": [{\"fingerId\": 0, \"x\": 1, \"y\": 1, \"phase\": \"Down\"}]}", 1,
       "touches[0] has an unknown phase"},
      {"{\"frame\": 1, \"touches\": [{\"fingerId\": 0, \"x\": 1, \"phase\": \"Began\"}]}", 1, "no \"y\""},
      {"{\"frame\": 1, \"mouse\": {\"buttons\": [1, 0, 0]}}", 1, "button 0 is not true or false"},
      {"{\"frame\": 1, \"mouse\": {\"buttons\": [true, true, true, true]}}", 1, "more than three"},
      {"{\"frame\": 1, \"mouse\": {\"x\": \"3\"}}", 1, "\"x\" is not a number"},
      {"{\"frame\": 1, \"keys\": [\"Esc\"]}", 1, "unknown key \"Esc\""},
      {"{\"frame\": 1, \"text\": 5}", 1, "\"text\" is not a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Engine::ParseInputRecording(c.text);
      // Reached when the parser did not throw. ADD_FAILURE records the failure and goes on, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Engine::InputRecordingError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
    }
  }
}

class InputReplayTest : public TestSupport::EngineTest {};

TEST_F(InputReplayTest, EachFrameGetsItsLineWithDeltasAndAKeptMouse) {
  // Frames 1 and 4 have no line on purpose: one gap before the first record and one between
  // records.
  Engine::InputReplay::Start(Engine::ParseInputRecording(
      "{\"frame\": 2, \"touches\": [{\"fingerId\": 3, \"x\": 100, \"y\": 50, \"phase\": \"Began\"}],"
      " \"mouse\": {\"x\": 10, \"y\": 20, \"buttons\": [true, false, false], \"scroll\": 1}, \"keys\": "
      "[\"A\"],"
      " \"text\": \"a\"}\n"
      "{\"frame\": 3, \"touches\": [{\"fingerId\": 3, \"x\": 130, \"y\": 40, \"phase\": \"Moved\"}], "
      "\"keys\": [\"A\"]}\n"
      "{\"frame\": 5, \"touches\": [{\"fingerId\": 3, \"x\": 131, \"y\": 40, \"phase\": \"Ended\"}]}\n"));
  Frame();  // frame 1 has no line
  EXPECT_EQ(Engine::Time::frameCount(), 1);
  EXPECT_EQ(Input::touchCount(), 0);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 50));
  // A recorded touch holds no delta; the replay works it out from where the same finger was
  // before. A finger seen for the first time gets zero.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0.0f));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 20));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 1.0f);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
  EXPECT_EQ(Input::inputString(), "a");
  Frame();
  // From (100, 50) to (130, 40) gives (30, -10).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(30, -10));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_TRUE(Input::GetKey(KeyCode::A));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
  EXPECT_TRUE(Input::GetMouseButton(0));  // the mouse keeps its state
  // Frame 3 has no mouse member: position and buttons stay, but the scroll of frame 2 must not be
  // repeated.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
  EXPECT_EQ(Input::inputString(), "");
  Frame();  // frame 4: no line, no touches, no keys
  EXPECT_EQ(Input::touchCount(), 0);
  // A frame without a line holds no keys, so A, held in frame 3, counts as released here.
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 20));
  Frame();
  // Measured from (130, 40) in frame 3, although frame 4 had no touches in between.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(1, 0));  // since the finger was last seen
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(InputReplayTest, ARecordedSessionReplaysToTheSameInput) {
  // The process id keeps test processes that run at the same time from sharing one file.
  const auto path =
      std::filesystem::temp_directory_path() / ("harl-input-" + std::to_string(::getpid()) + ".jsonl");
  Engine::InputRecorder::Start(path.string());
  using Engine::InputFeed;
  std::vector<Engine::InputState> seen;
  // Runs a frame and stores a copy of the state it published, so seen[0] belongs to frame 1.
  const auto frame = [&] {
    Frame();
    seen.push_back(Input::State());
  };
  frame();  // nothing yet: no line
  InputFeed::SetMousePosition({5, 6});
  InputFeed::SetMouseButton(0, true);
  frame();
  InputFeed::SetTouches({{0, {960, 540}, {0, 0}, TouchPhase::Began}});
  InputFeed::SetKey(KeyCode::Return, true);
  // Text outside ASCII has to survive the way through the JSON file.
  InputFeed::AddText("名字");
  frame();
  // The fed delta equals the step from (960, 540) to (970, 530). It has to, because the replay
  // derives deltas from positions and the comparison below is exact.
  InputFeed::SetTouches({{0, {970, 530}, {10, -10}, TouchPhase::Moved}});
  InputFeed::AddScroll(-1.0f);
  frame();
  InputFeed::SetKey(KeyCode::Return, false);
  InputFeed::SetMouseButton(0, false);
  InputFeed::SetTouches({{0, {970, 530}, {0, 0}, TouchPhase::Ended}});
  frame();
  frame();
  Engine::InputRecorder::Stop();

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const auto frames = Engine::ParseInputRecording(text.str());
  // Six frames ran but four lines were written, for frames 2 to 5. Nothing had been fed by frame
  // 1, and in frame 6 the ended touch is gone and nothing else changed.
  ASSERT_EQ(frames.size(), 4u) << text.str();
  EXPECT_EQ(frames.front().frame, 2);

  // Frame numbers must start at 1 again or the recorded lines would not meet their frames. The
  // fixture's clock is set again after the reset.
  Engine::FrameLoop::Reset();
  Engine::Time::SetClock(clock);
  Engine::InputReplay::Start(frames);
  for (const Engine::InputState& expected : seen) {
    Frame();
    const Engine::InputState& replayed = Input::State();
    SCOPED_TRACE(Engine::Time::frameCount());
    EXPECT_EQ(replayed.mousePosition, expected.mousePosition);
    EXPECT_EQ(replayed.buttons, expected.buttons);
    EXPECT_EQ(replayed.scroll, expected.scroll);
    EXPECT_EQ(replayed.keys, expected.keys);
    EXPECT_EQ(replayed.text, expected.text);
    // An assertion that ends the test, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(replayed.touches.size(), expected.touches.size());
    for (std::size_t i = 0; i < expected.touches.size(); ++i) {
      EXPECT_EQ(replayed.touches[i].position, expected.touches[i].position);
      EXPECT_EQ(replayed.touches[i].deltaPosition, expected.touches[i].deltaPosition);
      EXPECT_EQ(replayed.touches[i].phase, expected.touches[i].phase);
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
