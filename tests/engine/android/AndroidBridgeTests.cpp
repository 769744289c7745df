/*
 * Tests the bridge between the game and the Android activity with a scripted activity in place of
 * a device. Calls go out through CurrentActivity(), are recorded, and answer with a typed result
 * or an exception. Messages come back the other way: they are queued, delivered by Frame() to the
 * object of the given name, and offered to its components that implement MessageTarget. The
 * bridge's state is static, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/android/AndroidBridge.h"
#include "engine/android/MessageTarget.h"
#include "engine/android/SimulatedActivity.h"
#include "support/EngineFixture.h"

namespace {

using namespace Engine::Android;

// Records what the platform sent it; takes only the methods it knows.
class Bystander : public Engine::Behaviour {};

class Receiver : public Engine::Behaviour, public Engine::MessageTarget {
 public:
  bool ReceiveMessage(std::string_view method, const std::string& argument) override {
    // False means "not mine": the bridge then treats the message as not taken, as the
    // LogoutCallBack case below shows by its warning.
    if (method != "LoginCallBack" && method != "PayCallBack") return false;
    // The colon is added even for an empty argument, so a callback without one is recorded as
    // "PayCallBack:".
    received.push_back(std::string(method) + ":" + argument);
    return true;
  }
  std::vector<std::string> received;
};

// Each method is scripted with a result, an error or a list of callbacks. The two callbacks of
// login are listed against their order of arrival: the first waits two frames, while the second,
// with no afterFrames, comes on the next frame and carries an empty argument.
constexpr const char* kActivity = R"json({
  "format": "harl-android-activity", "version": 1,
  "methods": {
    "getPackageName0": {"result": "com.example.game"},
    "hasNotch": {"result": true},
    "getNotchHeight": {"result": 88},
    "pay": {"error": "payment refused", "stack": "at Activity.pay"},
    "login": {"callbacks": [
      {"object": "_Sdk", "method": "LoginCallBack", "argument": "{\"account\":\"ada\"}", "afterFrames": 2},
      {"object": "_Sdk", "method": "PayCallBack"}
    ]}
  }
})json";

class AndroidBridgeTest : public TestSupport::EngineTest {
 protected:
  AndroidBridgeTest() {
    AndroidBridge::Reset();
    // Lets Frame() deliver the queued messages.
    AndroidBridge::AttachToFrameLoop();
  }
  ~AndroidBridgeTest() override { AndroidBridge::Reset(); }

  void UseScript(const char* json = kActivity) {
    // The second argument names the script in error messages.
    AndroidBridge::SetActivity(SimulatedActivity::FromJson(json, "test"));
  }
};

TEST_F(AndroidBridgeTest, CallsGiveTypedResultsAndAreRecordedAndLogged) {
  UseScript();
  const AndroidJavaObject activity = AndroidBridge::CurrentActivity();
  EXPECT_EQ(activity.Call<std::string>("getPackageName0"), "com.example.game");
  EXPECT_TRUE(activity.Call<bool>("hasNotch"));
  EXPECT_EQ(activity.Call<std::int32_t>("getNotchHeight"), 88);
  // Called without a type argument, since login has no result to read.
  activity.Call("login", {"a", "b"});
  EXPECT_EQ(AndroidBridge::Calls(),
            (std::vector<MethodCall>{
                {"getPackageName0", {}}, {"hasNotch", {}}, {"getNotchHeight", {}}, {"login", {"a", "b"}}}));
  EXPECT_TRUE(console.Contains("android activity call: login(a, b)"));
}

TEST_F(AndroidBridgeTest, FailuresCarryThePlatformsMessageAndAMissingMethodIsItsOwnFailure) {
  UseScript();
  const AndroidJavaObject activity = AndroidBridge::CurrentActivity();
  try {
    activity.Call("pay", {"order"});
    // Ends the test here if the call returns normally.
    FAIL() << "no failure";
  } catch (const NoSuchMethodError&) {
    // Handlers are tried in order, so the narrower failure is caught ahead of AndroidError;
    // otherwise it could pass for a platform failure.
    FAIL() << "a platform failure is not a missing method";
  } catch (const AndroidError& e) {
    // The text is the scripted error and its stack, joined by a line break.
    EXPECT_EQ(e.FullText(), "payment refused\nat Activity.pay");
  }
  EXPECT_THROW(activity.Call("showAgreementDialog"), NoSuchMethodError);
  // The same name with another result type is not the method the activity has.
  EXPECT_THROW(activity.Call<std::string>("hasNotch"), NoSuchMethodError);
  EXPECT_THROW(activity.Call<bool>("getNotchHeight"), NoSuchMethodError);
  // The four are pay, showAgreementDialog and the two calls with a mismatched result type.
  EXPECT_EQ(AndroidBridge::Calls().size(), 4u);  // failed calls are recorded too
}

TEST_F(AndroidBridgeTest, WithoutAnActivityThePlayerClassHasNone) {
  EXPECT_FALSE(AndroidBridge::HasActivity());
  EXPECT_THROW(AndroidBridge::CurrentActivity(), AndroidError);
  // The failure came from asking for the activity, before there was a method call to record.
  EXPECT_TRUE(AndroidBridge::Calls().empty());
}

TEST_F(AndroidBridgeTest, CallbacksReachTheObjectByNameOnTheirFrame) {
  UseScript();
  auto* sdk = Engine::GameObject::Create("_Sdk");
  sdk->AddComponent<Bystander>();  // not a receiver: skipped
  auto* receiver = sdk->AddComponent<Receiver>();
  AndroidBridge::CurrentActivity().Call("login");
  EXPECT_TRUE(receiver->received.empty());  // nothing arrives inside the call
  Frame();
  EXPECT_EQ(receiver->received, (std::vector<std::string>{"PayCallBack:"}));
  Frame();
  EXPECT_EQ(receiver->received,
            (std::vector<std::string>{"PayCallBack:", R"(LoginCallBack:{"account":"ada"})"}));

  // A message nobody takes, and one to an object that does not exist, are warnings, not failures.
  AndroidBridge::SendMessage("_Sdk", "LogoutCallBack", "x");
  AndroidBridge::SendMessage("_Nobody", "LoginCallBack", "x");
  Frame();
  // Both entries are from login; neither message sent above reached the receiver.
  EXPECT_EQ(receiver->received.size(), 2u);
  // Comparing the whole list also proves that login's delivered callbacks raised no warning. The
  // first text appears although _Sdk has a Receiver, because that component declined the method.
  EXPECT_EQ(console.Texts(Engine::LogType::Warning),
            (std::vector<std::string>{"android message LogoutCallBack: _Sdk has no receiver",
                                      "android message LoginCallBack: no active object named _Nobody"}));
}

TEST_F(AndroidBridgeTest, BadScriptsAreRefusedWithTheReason) {
  // The cases get further into the script one by one: syntax, format, version, result type,
  // required callback fields and the frame count. Each is valid up to the point it tests, so the
  // reason named must be the one for that point.
  const std::pair<const char*, const char*> cases[] = {
      {"{", "not valid JSON"},
      {R"({"version": 1})", "not a simulated activity"},
      {R"({"format": "harl-android-activity", "version": 2})", "version 1 expected"},
      {R"({"format": "harl-android-activity", "version": 1, "methods": {"a": {"result": 1.5}}})",
       "a: a result is null, a string, a bool or a 32-bit integer"},
      {R"({"format": "harl-android-activity", "version": 1, "methods": {"a": {"callbacks": [{"object": "x"}]}}})",
       "a: each callback needs 'object' and 'method'"},
      {R"({"format": "harl-android-activity", "version": 1,
           "methods": {"a": {"callbacks": [{"object": "x", "method": "m", "afterFrames": 0}]}}})",
       "a: afterFrames counts from 1"},
  };
  for (const auto& [json, reason] : cases) {
    try {
      SimulatedActivity::FromJson(json, "script.json");
      // Does not end the test, unlike FAIL(), so the remaining scripts are still tried.
      ADD_FAILURE() << "accepted: " << json;
    } catch (const Engine::ArgumentError& e) {
      // The message has to name the script as well as the reason, so that a user knows which file
      // to mend.
      EXPECT_NE(std::string(e.what()).find(std::string("android activity script.json: ") + reason),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
