#pragma once
// The bridge to the Android runtime: calls on the running activity of the engine's player, the
// application's own activity (which belongs to the application package, not to this host).
//
// Off Android there is no activity: a call writes "android activity call: <method>(<arguments>)" to the
// console instead, unless a handler is installed (a platform back-end, or a test). Every call is recorded
// either way, so the host and tests can see what would have reached the device.
//
// Thread rules: main thread only.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Console.h"

namespace Engine {

class AndroidActivity {
 public:
  struct MethodCall {
    std::string method;
    std::vector<std::string> arguments;
    bool operator==(const MethodCall&) const = default;
  };
  using Handler = std::function<void(const MethodCall&)>;

  // Calls a method of the current activity that takes strings and returns nothing.
  static void Call(std::string method, std::vector<std::string> arguments) {
    s_calls.push_back({std::move(method), std::move(arguments)});
    const MethodCall& call = s_calls.back();
    if (s_handler) {
      s_handler(call);
      return;
    }
    std::string line = "android activity call: " + call.method + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) line += (i ? ", " : "") + call.arguments[i];
    Console::Log(line + ")");
  }

  // Replaces the handler; an empty one restores the console line.
  static void SetHandler(Handler handler) { s_handler = std::move(handler); }
  static const std::vector<MethodCall>& Calls() { return s_calls; }
  // No handler and no recorded calls (test isolation).
  static void Reset() {
    s_handler = nullptr;
    s_calls.clear();
  }

 private:
  static inline Handler s_handler;
  static inline std::vector<MethodCall> s_calls;
};

}  // namespace Engine
