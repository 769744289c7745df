#pragma once
// A desktop stand-in for the application's Android activity, read from a JSON script (docs/formats.md,
// "Simulated Android activity"): per method a canned result or a failure, and messages the platform would
// send back some frames after the call (a login result, say). A method the script does not name fails as
// a missing method. Every call writes one console line, so a desktop run shows what would reach the phone.
// Main thread only, like the bridge's calls.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/android/AndroidBridge.h"

namespace Engine::Android {

class SimulatedActivity final : public ActivityBackend {
 public:
  struct Reply {
    std::string objectName;
    std::string method;
    std::string argument;
    int afterFrames = 1;
  };
  struct Method {
    CallResult result;
    std::optional<std::string> error;  // the platform's failure message, raised instead of a result
    std::string errorStack;
    std::vector<Reply> replies;  // sent after a successful call
  };

  explicit SimulatedActivity(std::map<std::string, Method, std::less<>> methods)
      : m_methods(std::move(methods)) {}

  // Raises ArgumentError naming the file and the fault.
  static std::shared_ptr<SimulatedActivity> FromJson(std::string_view json, const std::string& source);
  static std::shared_ptr<SimulatedActivity> FromFile(const std::filesystem::path& file);

  CallResult Call(const std::string& method, const std::vector<std::string>& arguments,
                  ResultKind expected) override;

 private:
  std::map<std::string, Method, std::less<>> m_methods;
};

}  // namespace Engine::Android
