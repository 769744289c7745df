/*
 * Carries engine calls to the Android activity and brings its answers back as messages to scene
 * objects. A call goes from CurrentActivity's handle through Call to Invoke, which records it,
 * runs the backend and checks the result's kind. In the other direction SendMessage queues a
 * message under a lock, and DeliverMessages counts its frames down and passes it to a component
 * once due. Both directions keep their data in the one BridgeState.
 */
#include "engine/android/AndroidBridge.h"

#include <deque>
#include <utility>

#include "engine/Component.h"
#include "engine/Console.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Lifecycle.h"
#include "engine/android/MessageTarget.h"

namespace Engine::Android {

namespace {

struct PendingMessage {
  std::string objectName;
  std::string method;
  std::string argument;
  int framesLeft;
};

// The activity and the call record are main-thread state; the message queue is shared with the platform's
// threads and guarded by its own lock.
struct BridgeState {
  std::shared_ptr<ActivityBackend> activity;
  std::vector<MethodCall> calls;
  std::mutex messageLock;
  std::deque<PendingMessage> messages;
};

BridgeState& State() {
  static BridgeState state;
  return state;
}

// Resolved at compile time. The assertion depends on R, so it fires only for a type that none of
// the earlier branches takes.
template <class R>
constexpr ResultKind KindFor() {
  if constexpr (std::is_same_v<R, void>) {
    return ResultKind::None;
  } else if constexpr (std::is_same_v<R, std::string>) {
    return ResultKind::String;
  } else if constexpr (std::is_same_v<R, bool>) {
    return ResultKind::Bool;
  } else {
    static_assert(std::is_same_v<R, std::int32_t>,
                  "an activity method returns nothing, a string, a bool or an int");
    return ResultKind::Int;
  }
}

void Deliver(const PendingMessage& message) {
  GameObject* object = GameObject::Find(message.objectName);
  if (object == nullptr) {
    Console::Warning("android message " + message.method + ": no active object named " + message.objectName);
    return;
  }
  const std::vector<Component*> components = object->Components();  // a receiver may add components
  for (Component* component : components) {
    auto* target = dynamic_cast<MessageTarget*>(component);
    if (target == nullptr || !Handle<Component>(component)) continue;
    // The lambda leaves the component's answer here. The first component to answer true ends the
    // search; false passes the message on to the next one.
    bool taken = false;
    Lifecycle::Call(component, message.method,
                    [&] { taken = target->ReceiveMessage(message.method, message.argument); });
    if (taken) return;
  }
  Console::Warning("android message " + message.method + ": " + message.objectName + " has no receiver");
}

}  // namespace

const char* ResultKindName(ResultKind kind) {
  switch (kind) {
    case ResultKind::None:
      return "nothing";
    case ResultKind::String:
      return "a string";
    case ResultKind::Bool:
      return "a bool";
    case ResultKind::Int:
      return "an int";
  }
  return "?";
}

// Relies on ResultKind and CallResult listing their kinds in the same order: index 0 is None, 1
// String, 2 Bool, 3 Int. A new kind must go at the same place in both.
ResultKind KindOf(const CallResult& result) {
  return static_cast<ResultKind>(result.index());
}

std::string AndroidError::FullText() const {
  return m_stackTrace.empty() ? std::string(what()) : std::string(what()) + "\n" + m_stackTrace;
}

CallResult AndroidJavaObject::Invoke(const std::string& method, const std::vector<std::string>& arguments,
                                     ResultKind expected) const {
  // Recorded before the backend runs, so that a call that raises still shows up in Calls().
  AndroidBridge::Record({method, arguments});
  CallResult result = m_backend->Call(method, arguments, expected);
  // Kinds must match exactly, even for a caller that wants no result: Call<void> on a method that
  // returns a string raises "returns a string, not nothing".
  if (KindOf(result) != expected) {
    throw NoSuchMethodError("the activity's " + method + " returns " + ResultKindName(KindOf(result)) +
                            ", not " + ResultKindName(expected));
  }
  return result;
}

template <class R>
R AndroidJavaObject::Call(const std::string& method, const std::vector<std::string>& arguments) const {
  CallResult result = Invoke(method, arguments, KindFor<R>());
  if constexpr (!std::is_same_v<R, void>) return std::get<R>(std::move(result));
}

// Call is defined here and not in the header, so other files can link only against the types
// instantiated below.
template void AndroidJavaObject::Call<void>(const std::string&, const std::vector<std::string>&) const;
template std::string AndroidJavaObject::Call<std::string>(const std::string&,
                                                          const std::vector<std::string>&) const;
template bool AndroidJavaObject::Call<bool>(const std::string&, const std::vector<std::string>&) const;
template std::int32_t AndroidJavaObject::Call<std::int32_t>(const std::string&,
                                                            const std::vector<std::string>&) const;

AndroidJavaObject AndroidBridge::CurrentActivity() {
  if (!State().activity) {
    throw AndroidError("the player class has no currentActivity: no Android activity runs this application");
  }
  // The handle shares ownership of the backend, so it stays usable after SetActivity installs
  // another one or Reset drops it.
  return AndroidJavaObject(State().activity);
}

bool AndroidBridge::HasActivity() {
  return State().activity != nullptr;
}

void AndroidBridge::SetActivity(std::shared_ptr<ActivityBackend> backend) {
  State().activity = std::move(backend);
}

std::vector<MethodCall> AndroidBridge::Calls() {
  return State().calls;
}

void AndroidBridge::Record(MethodCall call) {
  State().calls.push_back(std::move(call));
}

void AndroidBridge::SendMessage(std::string objectName, std::string method, std::string argument,
                                int afterFrames) {
  BridgeState& state = State();
  std::lock_guard lock(state.messageLock);
  state.messages.push_back(
      {std::move(objectName), std::move(method), std::move(argument), afterFrames < 1 ? 1 : afterFrames});
}

void AndroidBridge::AttachToFrameLoop() {
  FrameLoop::AddEarlyFrameStep("android messages", &AndroidBridge::DeliverMessages);
}

void AndroidBridge::DeliverMessages() {
  // Due messages are taken out under the lock and delivered without it: a receiver may send again.
  std::vector<PendingMessage> due;
  {
    BridgeState& state = State();
    std::lock_guard lock(state.messageLock);
    for (auto it = state.messages.begin(); it != state.messages.end();) {
      // Counted down before the test: with framesLeft 3 the steps leave 2, 1 and 0, and the third
      // delivers. Waiting messages keep their order.
      if (--it->framesLeft <= 0) {
        due.push_back(std::move(*it));
        it = state.messages.erase(it);
      } else {
        ++it;
      }
    }
  }
  // A message that a receiver sends here enters the queue after this step's countdown, so it
  // arrives in the next step at the earliest.
  for (const PendingMessage& message : due) Deliver(message);
}

void AndroidBridge::Reset() {
  BridgeState& state = State();
  state.activity.reset();
  state.calls.clear();
  std::lock_guard lock(state.messageLock);
  state.messages.clear();
}

}  // namespace Engine::Android
