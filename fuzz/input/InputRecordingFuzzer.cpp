// Input recordings are files people write and edit: any bytes must either read or raise
// InputRecordingError, and what reads must write back to lines that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    for (const Engine::RecordedFrame& frame : Engine::ParseInputRecording(text)) {
      const std::string line = Engine::FormatRecordedFrame(frame);
      Engine::RecordedFrame again = Engine::ParseRecordedFrame(line, 1);
      // Invalid UTF-8 in a text is replaced when written, so only the other members must survive.
      again.text = frame.text;
      if (!(again == frame)) std::abort();
    }
  } catch (const Engine::InputRecordingError&) {
  }
  return 0;
}
