#pragma once
// Plays a recording into the engine's input as the input source: in frame N (Time.frameCount) the touches
// are the ones the line for N lists (none when there is no such line), each touch's delta is its move since
// the same finger was last seen, the mouse keeps its last recorded state until a line changes it (the
// scroll amount counts for its own frame only), the keys held are the ones the line lists and the text is
// the line's text. The recording replaces the window's input while it is installed. Main thread only.
#include <map>
#include <string>
#include <vector>

#include "engine/input/InputRecording.h"

namespace Engine {

class InputReplay {
 public:
  explicit InputReplay(std::vector<RecordedFrame> frames);

  // Reads and checks the whole file first (an InputRecordingError names the line, an ArgumentError an
  // unreadable file), then installs the replay as the input source. It stays until Input::Reset or Stop.
  static void Start(const std::string& path);
  static void Start(std::vector<RecordedFrame> frames);
  static void Stop();

  // Fills the next input state for `frame`; frames are asked in increasing order.
  void Fill(int frame);
  // The last recorded frame (0 for an empty recording).
  int LastFrame() const { return m_frames.empty() ? 0 : m_frames.back().frame; }

 private:
  std::vector<RecordedFrame> m_frames;
  std::size_t m_next = 0;
  RecordedMouse m_mouse;
  std::map<int, glm::vec2> m_lastFingerPositions;
};

}  // namespace Engine
