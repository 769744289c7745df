#pragma once
// The bridge to the Android runtime. The engine's player class exposes the running activity through its
// static field "currentActivity"; methods of that activity are called by name with string arguments and a
// typed result (none, string, bool, int). The activity itself belongs to the application package, not to
// this host: on a phone it is the platform's, on the desktop a simulated one (SimulatedActivity) or none.
//
// The platform answers later by sending a message to a scene object by name — a method name and one string
// argument. SendMessage may be called from any thread (the platform's UI thread does); messages are
// delivered on the main thread, in the order sent, in the frame step that AttachToFrameLoop installs.
//
// Failures are raised: AndroidError carries the platform's message (and its stack when it has one);
// NoSuchMethodError is the failure of a method the activity does not have with that result type.
//
// Thread rules: everything except SendMessage is main thread only.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Errors.h"

namespace Engine::Android {

enum class ResultKind { None, String, Bool, Int };
using CallResult = std::variant<std::monostate, std::string, bool, std::int32_t>;

const char* ResultKindName(ResultKind kind);
ResultKind KindOf(const CallResult& result);

// A failure raised by the platform side of a call.
class AndroidError : public Error {
 public:
  AndroidError(const std::string& message, std::string stackTrace = {})
      : Error(message), m_stackTrace(std::move(stackTrace)) {}
  const std::string& stackTrace() const { return m_stackTrace; }
  // The message and then the stack, as the platform prints an exception.
  std::string FullText() const;

 private:
  std::string m_stackTrace;
};

class NoSuchMethodError : public AndroidError {
 public:
  using AndroidError::AndroidError;
};

// What runs a call on the platform side: the phone's runtime, a simulation, a test's fake.
class ActivityBackend {
 public:
  virtual ~ActivityBackend() = default;
  // Returns a result of the expected kind or raises AndroidError / NoSuchMethodError.
  virtual CallResult Call(const std::string& method, const std::vector<std::string>& arguments,
                          ResultKind expected) = 0;
};

// A handle to the running activity. Handles share the backend; the engine releases it.
class AndroidJavaObject {
 public:
  explicit AndroidJavaObject(std::shared_ptr<ActivityBackend> backend) : m_backend(std::move(backend)) {}

  // Call<void>, Call<std::string>, Call<bool>, Call<std::int32_t>.
  template <class R = void>
  R Call(const std::string& method, const std::vector<std::string>& arguments = {}) const;

 private:
  CallResult Invoke(const std::string& method, const std::vector<std::string>& arguments,
                    ResultKind expected) const;
  std::shared_ptr<ActivityBackend> m_backend;
};

struct MethodCall {
  std::string method;
  std::vector<std::string> arguments;
  bool operator==(const MethodCall&) const = default;
};

class AndroidBridge {
 public:
  // The player class's static "currentActivity"; raises AndroidError when there is no activity (a desktop
  // run without a simulated one).
  static AndroidJavaObject CurrentActivity();
  static bool HasActivity();
  // Installs the platform side; none removes the activity.
  static void SetActivity(std::shared_ptr<ActivityBackend> backend);

  // Every call made through a handle since the last Reset, whether or not it succeeded.
  static std::vector<MethodCall> Calls();

  // A message from the platform to the scene object `objectName`: its first component that is a
  // MessageTarget and takes `method` receives `argument`. Delivered `afterFrames` frame steps from now
  // (at least the next one). Any thread.
  static void SendMessage(std::string objectName, std::string method, std::string argument,
                          int afterFrames = 1);
  // Installs the delivery step in the frame loop (again after each FrameLoop::Reset).
  static void AttachToFrameLoop();
  // Delivers the messages that are due; the frame step calls it once per frame.
  static void DeliverMessages();

  // No activity, no calls, no pending messages (test isolation).
  static void Reset();

 private:
  friend class AndroidJavaObject;
  static void Record(MethodCall call);
};

}  // namespace Engine::Android
