/*
 * Converts between recorded frames and their text, one JSON object per line. ParseInputRecording
 * splits the text and sends each line through ParseJson and ReadFrame, handing on the last mouse
 * state so that a line may give only what changed; FormatRecordedFrame goes the other way and
 * writes the mouse in full. Parsing is strict: unknown members, wrong types and out-of-range
 * numbers throw an InputRecordingError with the line number.
 */
#include "engine/input/InputRecording.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace Engine {

namespace {

using nlohmann::json;

// Indexed by the value of TouchPhase, so the order must stay that of the enumerators, and the loop
// in TouchPhaseFromName counts on five of them.
constexpr const char* kPhaseNames[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};

// Reads one object member by member; `where` prefixes messages ("touches[1]").
class Reader {
 public:
  // Keeps a reference to the object, which must outlive the reader. m_where is set before the
  // check because Fail uses it.
  Reader(const json& object, int line, std::string where) : m_object(object), m_line(line) {
    m_where = std::move(where);
    if (!object.is_object()) Fail("is not an object");
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw InputRecordingError(m_line, (m_where.empty() ? "the line" : m_where) + " " + message);
  }

  // Catches misspelt members, which would otherwise go unnoticed, since an optional member that is
  // not found simply counts as absent.
  void OnlyMembers(std::initializer_list<std::string_view> allowed) const {
    for (const auto& [key, value] : m_object.items()) {
      bool known = false;
      for (std::string_view name : allowed) known = known || key == name;
      if (!known) Fail("has an unknown member \"" + key + "\"");
    }
  }

  // Null means the member is absent; a member whose value is JSON null is found and then fails its
  // type check.
  const json* Find(const char* name) const {
    const auto it = m_object.find(name);
    return it == m_object.end() ? nullptr : &*it;
  }

  const json& Need(const char* name) const {
    const json* value = Find(name);
    if (value == nullptr) Fail(std::string("has no \"") + name + "\"");
    return *value;
  }

  float Number(const json& value, const char* name) const {
    if (!value.is_number()) Fail(std::string("\"") + name + "\" is not a number");
    const double number = value.get<double>();
    // Tested as a double before narrowing: 1e39 is a valid double but beyond the largest float,
    // about 3.4e38. The negated form also refuses NaN.
    if (!(std::abs(number) <= std::numeric_limits<float>::max())) {
      Fail(std::string("\"") + name + "\" is out of range");
    }
    return static_cast<float>(number);
  }

  int Integer(const json& value, const char* name) const {
    if (!value.is_number_integer()) Fail(std::string("\"") + name + "\" is not an integer");
    const auto number = value.get<std::int64_t>();
    // Unsigned values from 2^63 up turn negative in the conversion to int64_t, so the first test
    // refuses those too.
    if (number < 0 || number > INT32_MAX) Fail(std::string("\"") + name + "\" is out of range");
    return static_cast<int>(number);
  }

  const json& Array(const json& value, const char* name) const {
    if (!value.is_array()) Fail(std::string("\"") + name + "\" is not an array");
    return value;
  }

  int Line() const { return m_line; }

 private:
  const json& m_object;
  int m_line;
  std::string m_where;
};

RecordedTouch ReadTouch(const json& value, int line, std::size_t index) {
  Reader touch(value, line, "touches[" + std::to_string(index) + "]");
  touch.OnlyMembers({"fingerId", "x", "y", "phase"});
  RecordedTouch result;
  result.fingerId = touch.Integer(touch.Need("fingerId"), "fingerId");
  result.position = {touch.Number(touch.Need("x"), "x"), touch.Number(touch.Need("y"), "y")};
  const json& phase = touch.Need("phase");
  // A phase that is not a string takes the same path as an unknown name, and the message shows it
  // as JSON.
  const auto parsed = phase.is_string() ? TouchPhaseFromName(phase.get<std::string>()) : std::nullopt;
  if (!parsed) touch.Fail("has an unknown phase " + phase.dump());
  result.phase = *parsed;
  return result;
}

RecordedMouse ReadMouse(const json& value, int line, const std::optional<RecordedMouse>& previous) {
  Reader mouse(value, line, "mouse");
  mouse.OnlyMembers({"x", "y", "buttons", "scroll"});
  // Members left out keep the previous state of the mouse; the scroll amount is this frame's only.
  RecordedMouse result = previous.value_or(RecordedMouse{});
  result.scroll = 0.0f;
  if (const json* x = mouse.Find("x")) result.position.x = mouse.Number(*x, "x");
  if (const json* y = mouse.Find("y")) result.position.y = mouse.Number(*y, "y");
  if (const json* scroll = mouse.Find("scroll")) result.scroll = mouse.Number(*scroll, "scroll");
  if (const json* buttons = mouse.Find("buttons")) {
    const json& list = mouse.Array(*buttons, "buttons");
    if (list.size() > 3) mouse.Fail("has more than three buttons");
    // A shorter list changes only the first buttons: [true] over false, true, false gives true,
    // true, false.
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_boolean()) mouse.Fail("button " + std::to_string(i) + " is not true or false");
      result.buttons[i] = list[i].get<bool>();
    }
  }
  return result;
}

// `previousMouse` fills in the mouse members this line leaves out. A line without "mouse" leaves
// result.mouse empty rather than repeating the old state.
RecordedFrame ReadFrame(const json& value, int line, const std::optional<RecordedMouse>& previousMouse) {
  Reader frame(value, line, "");
  frame.OnlyMembers({"frame", "touches", "mouse", "keys", "text"});
  RecordedFrame result;
  result.frame = frame.Integer(frame.Need("frame"), "frame");
  if (const json* touches = frame.Find("touches")) {
    const json& list = frame.Array(*touches, "touches");
    for (std::size_t i = 0; i < list.size(); ++i) result.touches.push_back(ReadTouch(list[i], line, i));
  }
  if (const json* mouse = frame.Find("mouse")) result.mouse = ReadMouse(*mouse, line, previousMouse);
  if (const json* keys = frame.Find("keys")) {
    for (const json& key : frame.Array(*keys, "keys")) {
      const auto parsed = key.is_string() ? KeyCodeFromName(key.get<std::string>()) : std::nullopt;
      if (!parsed) frame.Fail("names an unknown key " + key.dump());
      result.keys.push_back(*parsed);
    }
  }
  if (const json* text = frame.Find("text")) {
    if (!text->is_string()) frame.Fail("\"text\" is not a string");
    result.text = text->get<std::string>();
  }
  return result;
}

json ParseJson(std::string_view line, int lineNumber) {
  try {
    return json::parse(line);
  } catch (const json::exception& e) {
    throw InputRecordingError(lineNumber, std::string("is not JSON: ") + e.what());
  }
}

}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
  return kPhaseNames[static_cast<int>(phase)];
}

std::optional<TouchPhase> TouchPhaseFromName(std::string_view name) {
  for (int i = 0; i < 5; ++i) {
    if (name == kPhaseNames[i]) return static_cast<TouchPhase>(i);
  }
  return std::nullopt;
}

// A line parsed alone has no earlier mouse, so left-out members take the defaults of
// RecordedMouse.
RecordedFrame ParseRecordedFrame(std::string_view line, int lineNumber) {
  return ReadFrame(ParseJson(line, lineNumber), lineNumber, std::nullopt);
}

// Frame numbers must rise strictly but may have gaps, as the recorder writes no line for a frame
// without input.
std::vector<RecordedFrame> ParseInputRecording(std::string_view text) {
  std::vector<RecordedFrame> frames;
  std::optional<RecordedMouse> mouse;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const auto end = text.find('\n');
    // Without a newline `end` is npos and substr takes the rest, so the last line needs no line
    // break.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Blank lines are skipped but counted, so line numbers in errors match the text.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    RecordedFrame frame = ReadFrame(ParseJson(line, lineNumber), lineNumber, mouse);
    if (!frames.empty() && frame.frame <= frames.back().frame) {
      throw InputRecordingError(lineNumber, "frame " + std::to_string(frame.frame) +
                                                " does not follow frame " +
                                                std::to_string(frames.back().frame));
    }
    // The state holds through lines without a mouse, so a later partial one builds on the last
    // that had it.
    if (frame.mouse) mouse = frame.mouse;
    frames.push_back(std::move(frame));
  }
  return frames;
}

// Empty parts are left out, so a frame with only typed text gives {"frame":12,"text":"a"}.
std::string FormatRecordedFrame(const RecordedFrame& frame) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["frame"] = frame.frame;
  if (!frame.touches.empty()) {
    nlohmann::ordered_json touches = nlohmann::ordered_json::array();
    for (const RecordedTouch& t : frame.touches) {
      touches.push_back(nlohmann::ordered_json{{"fingerId", t.fingerId},
                                               {"x", t.position.x},
                                               {"y", t.position.y},
                                               {"phase", TouchPhaseName(t.phase)}});
    }
    line["touches"] = std::move(touches);
  }
  if (frame.mouse) {
    const RecordedMouse& m = *frame.mouse;
    line["mouse"] = nlohmann::ordered_json{{"x", m.position.x},
                                           {"y", m.position.y},
                                           {"buttons", {m.buttons[0], m.buttons[1], m.buttons[2]}},
                                           {"scroll", m.scroll}};
  }
  if (!frame.keys.empty()) {
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    for (KeyCode key : frame.keys) keys.push_back(KeyCodeToName(key));
    line["keys"] = std::move(keys);
  }
  if (!frame.text.empty()) line["text"] = frame.text;
  // An indent of -1 keeps the object on one line, and line breaks inside the text are escaped.
  // Invalid UTF-8 is replaced instead of throwing.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Engine
