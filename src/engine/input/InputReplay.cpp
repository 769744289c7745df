/*
 * Feeds recorded frames into the engine's input. Parsing comes before installation, so a bad
 * recording leaves the current source in place, and the installed callback shares ownership of the
 * replay, which keeps it alive after Start returns. Successive Fill calls advance one cursor and
 * carry the mouse and finger positions forward.
 */
#include "engine/input/InputReplay.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace Engine {

InputReplay::InputReplay(std::vector<RecordedFrame> frames) : m_frames(std::move(frames)) {}

void InputReplay::Start(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ArgumentError("cannot read the input recording " + path);
  std::ostringstream text;
  text << in.rdbuf();
  Start(ParseInputRecording(text.str()));
}

void InputReplay::Start(std::vector<RecordedFrame> frames) {
  auto replay = std::make_shared<InputReplay>(std::move(frames));
  Input::SetSource([replay](int frame) { replay->Fill(frame); });
}

void InputReplay::Stop() {
  Input::SetSource(nullptr);
}

// Lines for skipped frames are dropped whole: with lines for 3 and 5, a first call for 5 passes
// over 3, whose mouse and touches leave no trace.
void InputReplay::Fill(int frame) {
  while (m_next < m_frames.size() && m_frames[m_next].frame < frame) ++m_next;
  const RecordedFrame* line =
      m_next < m_frames.size() && m_frames[m_next].frame == frame ? &m_frames[m_next] : nullptr;

  InputState state;
  if (line != nullptr && line->mouse) m_mouse = *line->mouse;
  state.mousePosition = m_mouse.position;
  state.buttons = m_mouse.buttons;
  state.scroll = line != nullptr && line->mouse ? line->mouse->scroll : 0.0f;
  if (line != nullptr) {
    for (const RecordedTouch& recorded : line->touches) {
      const auto last = m_lastFingerPositions.find(recorded.fingerId);
      // Positions outlive the touch that left them, so Began has to force a zero delta when a
      // finger id is reused.
      const glm::vec2 delta = recorded.phase == TouchPhase::Began || last == m_lastFingerPositions.end()
                                  ? glm::vec2(0.0f)
                                  : recorded.position - last->second;
      m_lastFingerPositions[recorded.fingerId] = recorded.position;
      state.touches.push_back({recorded.fingerId, recorded.position, delta, recorded.phase});
    }
    for (KeyCode key : line->keys) state.keys.set(static_cast<std::size_t>(key));
    state.text = line->text;
  }
  InputFeed::SetState(std::move(state));
}

}  // namespace Engine
