/*
 * Answers activity calls from a table of canned methods, read once from a JSON script and not
 * changed afterwards. FromFile hands the text to FromJson, which checks the format, the version
 * and the entries, so that a bad script fails at load and not at the first call. Call then looks
 * the method up and either raises its scripted error or queues its replies with
 * AndroidBridge::SendMessage and returns its result.
 */
#include "engine/android/SimulatedActivity.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Console.h"

namespace Engine::Android {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kFormat = "harl-android-activity";
constexpr int kVersion = 1;

// Marked noreturn because ResultOf ends in this call without returning a value.
[[noreturn]] void Fail(const std::string& source, const std::string& what) {
  throw ArgumentError("android activity " + source + ": " + what);
}

CallResult ResultOf(const Json& value, const std::string& source, const std::string& method) {
  if (value.is_null()) return std::monostate{};
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>();
  // 3000000000 is an integer but fails the range check, so it falls through to Fail, as 1.5 does.
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= INT32_MIN && number <= INT32_MAX) return static_cast<std::int32_t>(number);
  }
  Fail(source, method + ": a result is null, a string, a bool or a 32-bit integer");
}

SimulatedActivity::Reply ReplyOf(const Json& value, const std::string& source, const std::string& method) {
  if (!value.is_object() || !value.contains("object") || !value.contains("method")) {
    Fail(source, method + ": each callback needs 'object' and 'method'");
  }
  SimulatedActivity::Reply reply;
  // A field of the wrong type makes the JSON library throw; catching it here lets the error name
  // the script and the method.
  try {
    reply.objectName = value.at("object").get<std::string>();
    reply.method = value.at("method").get<std::string>();
    reply.argument = value.value("argument", std::string());
    reply.afterFrames = value.value("afterFrames", 1);
  } catch (const Json::exception& e) {
    Fail(source, method + ": " + e.what());
  }
  if (reply.afterFrames < 1) Fail(source, method + ": afterFrames counts from 1");
  return reply;
}

std::string CallLine(const std::string& method, const std::vector<std::string>& arguments) {
  std::string line = "android activity call: " + method + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) line += (i ? ", " : "") + arguments[i];
  return line + ")";
}

}  // namespace

std::shared_ptr<SimulatedActivity> SimulatedActivity::FromJson(std::string_view text,
                                                               const std::string& source) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::exception& e) {
    Fail(source, std::string("not valid JSON: ") + e.what());
  }
  // value() raises on JSON that is not an object, so is_object() has to be tested first.
  if (!json.is_object() || json.value("format", std::string()) != kFormat) {
    Fail(source, "not a simulated activity (\"format\": \"" + std::string(kFormat) + "\" expected)");
  }
  // A missing version reads as 0 and is refused like a wrong one.
  if (json.value("version", 0) != kVersion) Fail(source, "version " + std::to_string(kVersion) + " expected");
  const Json methods = json.value("methods", Json::object());
  if (!methods.is_object()) Fail(source, "'methods' must be an object");

  std::map<std::string, Method, std::less<>> table;
  for (const auto& [name, entry] : methods.items()) {
    if (!entry.is_object()) Fail(source, name + ": a method is an object");
    Method method;
    // A method without "result" gets JSON null here and so returns nothing: only Call<void>
    // accepts it.
    method.result = ResultOf(entry.value("result", Json()), source, name);
    // Call raises the error before it looks at replies or result, so those of a failing method
    // stay unused.
    if (entry.contains("error")) {
      if (!entry["error"].is_string()) Fail(source, name + ": 'error' is the failure's message");
      method.error = entry["error"].get<std::string>();
      method.errorStack = entry.value("stack", std::string());
    }
    for (const Json& reply : entry.value("callbacks", Json::array())) {
      method.replies.push_back(ReplyOf(reply, source, name));
    }
    table.emplace(name, std::move(method));
  }
  return std::make_shared<SimulatedActivity>(std::move(table));
}

std::shared_ptr<SimulatedActivity> SimulatedActivity::FromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file.string(), "cannot be read");
  std::ostringstream text;
  // An empty file gives an empty text, which FromJson refuses as invalid JSON.
  text << in.rdbuf();
  return FromJson(text.str(), file.string());
}

CallResult SimulatedActivity::Call(const std::string& method, const std::vector<std::string>& arguments,
                                   ResultKind expected) {
  // Logged before the lookup, so unknown and failing methods leave a line too.
  Console::Log(CallLine(method, arguments));
  const auto found = m_methods.find(method);
  if (found == m_methods.end()) {
    throw NoSuchMethodError("no method " + method + " returning " + ResultKindName(expected) +
                            " on the simulated activity");
  }
  const Method& entry = found->second;
  if (entry.error) throw AndroidError(*entry.error, entry.errorStack);
  for (const Reply& reply : entry.replies) {
    AndroidBridge::SendMessage(reply.objectName, reply.method, reply.argument, reply.afterFrames);
  }
  // Returned whatever `expected` says; AndroidJavaObject::Invoke compares the kinds afterwards.
  return entry.result;
}

}  // namespace Engine::Android
