#pragma once
// Writes the input the engine publishes as a recording (the observer of Input): one line for every frame
// with input — touches, keys held, typed text, a scroll, or a mouse that moved or changed its buttons since
// the last line that carried it. Each line is flushed as it is written, so a session that is killed keeps
// its lines. Main thread only.
#include <fstream>
#include <optional>
#include <string>

#include "engine/input/InputRecording.h"

namespace Engine {

class InputRecorder {
 public:
  // Opens (truncates) the file and installs the recorder; an ArgumentError when it cannot be written.
  static void Start(const std::string& path);
  static void Stop();

  explicit InputRecorder(const std::string& path);
  void Record(int frame, const InputState& state);

 private:
  std::ofstream m_out;
  RecordedMouse m_lastMouse;
};

}  // namespace Engine
