/*
 * Writes each published frame that has input as one JSON line. Start hands Input an observer that
 * passes every frame to Record, which compares the mouse with the last one written.
 */
#include "engine/input/InputRecorder.h"

#include <memory>

namespace Engine {

InputRecorder::InputRecorder(const std::string& path) : m_out(path, std::ios::binary | std::ios::trunc) {
  if (!m_out) throw ArgumentError("cannot write the input recording " + path);
}

void InputRecorder::Start(const std::string& path) {
  // Shared because std::function needs a copyable callable and a file stream is not copyable; the
  // file closes once the last copy of the observer is gone.
  auto recorder = std::make_shared<InputRecorder>(path);
  Input::SetObserver([recorder](int frame) { recorder->Record(frame, Input::State()); });
}

void InputRecorder::Stop() {
  Input::SetObserver(nullptr);
}

void InputRecorder::Record(int frame, const InputState& state) {
  RecordedFrame line;
  line.frame = frame;
  for (const Touch& t : state.touches) line.touches.push_back({t.fingerId, t.position, t.phase});
  const RecordedMouse mouse{state.mousePosition, state.buttons, state.scroll};
  if (mouse != m_lastMouse || mouse.scroll != 0.0f) {
    line.mouse = mouse;
    m_lastMouse = mouse;
    // A scroll belongs to one frame. With it cleared, a still frame after a scroll of 2 equals
    // m_lastMouse and writes no mouse.
    m_lastMouse.scroll = 0.0f;
  }
  for (const KeyCodeName& key : KeyCodeNames()) {
    if (state.keys.test(static_cast<std::size_t>(key.key))) line.keys.push_back(key.key);
  }
  line.text = state.text;
  if (line.touches.empty() && !line.mouse && line.keys.empty() && line.text.empty()) return;
  m_out << FormatRecordedFrame(line) << '\n';
  m_out.flush();
}

}  // namespace Engine
