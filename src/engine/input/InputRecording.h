#pragma once
// Input recordings: JSON Lines, one object per frame that has input (docs/formats.md), e.g.
//   {"frame": 12, "touches": [{"fingerId": 0, "x": 960, "y": 540, "phase": "Began"}],
//    "mouse": {"x": 10, "y": 20, "buttons": [true, false, false], "scroll": 0}, "keys": ["Escape"], "text":
//    "abc"}
// Every member but "frame" is optional; "frame" is the Time.frameCount of the frame the line applies to, and
// the frames of a recording strictly increase. Reading is strict: a line that is not such an object, an
// unknown member, phase or key name is an InputRecordingError naming the line. Any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Errors.h"
#include "engine/input/Input.h"

namespace Engine {

struct RecordedTouch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  TouchPhase phase = TouchPhase::Began;
  bool operator==(const RecordedTouch&) const = default;
};

struct RecordedMouse {
  glm::vec2 position{0.0f};
  std::array<bool, 3> buttons{};
  float scroll = 0.0f;
  bool operator==(const RecordedMouse&) const = default;
};

struct RecordedFrame {
  int frame = 0;
  std::vector<RecordedTouch> touches;
  std::optional<RecordedMouse> mouse;
  std::vector<KeyCode> keys;
  std::string text;
  bool operator==(const RecordedFrame&) const = default;
};

class InputRecordingError : public Error {
 public:
  InputRecordingError(int line, const std::string& message)
      : Error("line " + std::to_string(line) + ": " + message), m_line(line) {}
  int Line() const { return m_line; }

 private:
  int m_line;
};

// One line (without its newline); `lineNumber` names it in errors.
RecordedFrame ParseRecordedFrame(std::string_view line, int lineNumber);
// A whole recording; blank lines are skipped.
std::vector<RecordedFrame> ParseInputRecording(std::string_view text);
// One line without its newline; members that carry nothing are left out.
std::string FormatRecordedFrame(const RecordedFrame& frame);

const char* TouchPhaseName(TouchPhase phase);
std::optional<TouchPhase> TouchPhaseFromName(std::string_view name);

}  // namespace Engine
