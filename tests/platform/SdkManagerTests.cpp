/*
 * Drives the SDK manager from Lua scripts against a simulated Android activity and checks traffic
 * both ways. Outward, a script call reaches an activity method by name and the bridge records it,
 * so names, arguments and order can be compared. Inward, a platform callback is a message
 * addressed to a game object, and it reaches the script's listeners once a frame has run. The
 * bridge is static state shared by the tests, so it is reset before and after each one.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/android/SimulatedActivity.h"
#include "lua/ScriptFixture.h"
#include "platform/RegisterPlatform.h"
#include "platform/SdkManager.h"

namespace {

using Engine::Android::AndroidBridge;
using Engine::Android::MethodCall;
using Engine::Android::SimulatedActivity;
using Methods = std::map<std::string, SimulatedActivity::Method, std::less<>>;

// Sets only the result and leaves error and replies at their defaults, so Returns(72) stands for a
// call that succeeds with 72.
SimulatedActivity::Method Returns(Engine::Android::CallResult result) {
  SimulatedActivity::Method method;
  method.result = std::move(result);
  return method;
}

class SdkManagerTest : public LuaTest::ScriptTest {
 protected:
  SdkManagerTest() {
    // Reset comes first so that an activity or recorded calls from an earlier test in the same
    // process cannot leak into this one.
    AndroidBridge::Reset();
    AndroidBridge::AttachToFrameLoop();
    HarlGame::RegisterPlatformForLua(lua);
  }
  ~SdkManagerTest() override { AndroidBridge::Reset(); }

  // Must run before a script first reads SdkManager.instance: the manager looks for the activity
  // when it is created, and without one its OnAwake reports an exception.
  static void UseActivity(Methods methods) {
    AndroidBridge::SetActivity(std::make_shared<SimulatedActivity>(std::move(methods)));
  }
};

TEST_F(SdkManagerTest, EveryCallReachesItsPlatformMethodWithItsArgument) {
  // Script and activity names can differ: GetPackageName calls getPackageName0 and SetCutPanel
  // calls ToCutPanel.
  UseActivity({{"initSdk", {}},
               {"login", {}},
               {"logout", {}},
               {"pay", {}},
               {"uploadData", {}},
               {"exit", {}},
               {"deleteAccount", {}},
               {"showAgreementDialog", {}},
               {"getAgreement", Returns(std::string("terms"))},
               {"getAuthenticationBean", Returns(true)},
               {"showRealNameVerification", {}},
               {"getAppName", Returns(std::string("Harl"))},
               {"getPackageName0", Returns(std::string("com.example.harl"))},
               {"hasNotch", Returns(true)},
               {"getNotchHeight", Returns(72)},
               {"ToCutPanel", {}},
               {"GetCutPanel", Returns(std::string("left"))}});
  Run(R"lua(
    local sdk = HarlGame.LuaHelper.GetSdkManager()
    assert(sdk == HarlGame.SdkManager.instance and sdk.gameObject.name == "_HarlGame.SdkManager")
    sdk:InitSdk() sdk:Login() sdk:Logout() sdk:Pay("order 7") sdk:UploadData("level 3") sdk:Exit()
    sdk:DeleteAccount() sdk:ShowAgreementDialog()
    assert(sdk:GetAgreement() == "terms" and sdk:GetAuthenticationBean() == true)
    sdk:ShowRealNameVerification()
    assert(sdk:GetAppName() == "Harl" and sdk:GetPackageName() == "com.example.harl")
    assert(sdk:HasNotch() == true and sdk:getNotchHeight() == 72)
    sdk:SetCutPanel("left")
    assert(sdk:GetCutPanel() == "left")
  )lua");
  // Compares the whole history, so an extra or reordered call fails too. With initSdk first, it
  // also shows that creating the manager records no platform call.
  EXPECT_EQ(AndroidBridge::Calls(), (std::vector<MethodCall>{{"initSdk", {}},
                                                             {"login", {}},
                                                             {"logout", {}},
                                                             {"pay", {"order 7"}},
                                                             {"uploadData", {"level 3"}},
                                                             {"exit", {}},
                                                             {"deleteAccount", {}},
                                                             {"showAgreementDialog", {}},
                                                             {"getAgreement", {}},
                                                             {"getAuthenticationBean", {}},
                                                             {"showRealNameVerification", {}},
                                                             {"getAppName", {}},
                                                             {"getPackageName0", {}},
                                                             {"hasNotch", {}},
                                                             {"getNotchHeight", {}},
                                                             {"ToCutPanel", {"left"}},
                                                             {"GetCutPanel", {}}}));
}

TEST_F(SdkManagerTest, TheSixQueriesFallBackAndLogTheRestFailInTheScript) {
  SimulatedActivity::Method failing;
  failing.error = "no display cutout API";
  failing.errorStack = "at Activity.hasNotch";
  // One run covers both ways a query can fail: hasNotch exists but raises an error, and the
  // methods behind the other five are absent.
  UseActivity({{"hasNotch", failing}});
  Run(R"lua(
    local sdk = HarlGame.SdkManager.instance
    assert(sdk:GetAppName() == "HarlGame")
    assert(sdk:GetPackageName() == "com.harlgame.minigame.one")
    assert(sdk:HasNotch() == false and sdk:getNotchHeight() == 0)
    sdk:SetCutPanel("x")
    assert(sdk:GetCutPanel() == "")
  )lua");
  const auto plain = console.Texts(Engine::LogType::Log);
  // GetAppName, GetPackageName, getNotchHeight, SetCutPanel and GetCutPanel log one such line
  // each. HasNotch instead logs its error and stack joined by a newline, matched below as one
  // whole entry.
  ASSERT_EQ(std::count_if(plain.begin(), plain.end(),
                          [](const std::string& line) { return line.rfind("no method ", 0) == 0; }),
            5);
  EXPECT_NE(std::find(plain.begin(), plain.end(), "no display cutout API\nat Activity.hasNotch"),
            plain.end());
  EXPECT_TRUE(console.Texts(Engine::LogType::Error).empty());

  // With the six above, these eleven make up the seventeen platform calls of the first test. A
  // missing method is a script error here, even for GetAgreement and GetAuthenticationBean, which
  // return a value.
  for (const char* call :
       {"InitSdk()", "Login()", "Logout()", "Pay('o')", "UploadData('d')", "Exit()", "DeleteAccount()",
        "ShowAgreementDialog()", "GetAgreement()", "GetAuthenticationBean()", "ShowRealNameVerification()"}) {
    EXPECT_NE(ErrorOf(std::string("HarlGame.SdkManager.instance:") + call).find("no method "),
              std::string::npos)
        << call;
  }
}

TEST_F(SdkManagerTest, WithoutAnActivityCreationFailsAndOnlyTheQueriesAnswer) {
  // The script itself does not fail: the error in OnAwake becomes one Exception line, and the
  // manager stays reachable for the calls below.
  Run("local sdk = HarlGame.SdkManager.instance");
  const auto reported = console.Texts(Engine::LogType::Exception);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].rfind("SdkManager.OnAwake: the player class has no currentActivity", 0), 0u)
      << reported[0];
  EXPECT_NE(ErrorOf("HarlGame.SdkManager.instance:Login()").find("SdkManager has no Android activity"),
            std::string::npos);
  EXPECT_FALSE(Run<bool>("return HarlGame.SdkManager.instance:HasNotch()"));
  EXPECT_TRUE(console.Contains("SdkManager has no Android activity"));
}

TEST_F(SdkManagerTest, PlatformCallbacksRaiseTheEventsOnceInitHasRun) {
  SimulatedActivity::Method login;
  // A reply names the target object, the callback method and the payload. It arrives with a later
  // frame, not inside Login().
  login.replies = {{"_HarlGame.SdkManager", "LoginCallBack", "early"}};
  UseActivity({{"login", login}});
  Run(R"lua(
    seen = {}
    local sdk = HarlGame.SdkManager.instance
    assert(sdk.onLogin == nil)
    sdk:Login()
  )lua");
  Frame();  // the result arrives before Init: dropped without an error
  EXPECT_TRUE(console.Texts(Engine::LogType::Error).empty());

  HarlGame::SdkManager::instance()->Init();
  Run(R"lua(
    local sdk = HarlGame.SdkManager.instance
    sdk.onPay:AddListener(function(r) seen[#seen + 1] = "first " .. r end)
    sdk.onPay:AddListener(function(r) seen[#seen + 1] = "second " .. r end)
    sdk.onLogin:AddListener(function(r) seen[#seen + 1] = "login [" .. r .. "]" end)
    sdk.onLogout = nil
    sdk.onRealName = HarlGame.SdkManager.SdkEvent.New()
    sdk.onRealName:AddListener(function(r) seen[#seen + 1] = "real " .. r end)
  )lua");
  AndroidBridge::SendMessage("_HarlGame.SdkManager", "PayCallBack", "ok");
  AndroidBridge::SendMessage("_HarlGame.SdkManager", "LoginCallBack", "");
  AndroidBridge::SendMessage("_HarlGame.SdkManager", "LogoutCallBack", "gone");
  AndroidBridge::SendMessage("_HarlGame.SdkManager", "RealNameCallBack", "adult");
  Frame();
  // "ok" runs both pay listeners in the order they were added, the empty login result still raises
  // its event, "gone" adds nothing because onLogout is nil, and "adult" reaches the event the
  // script made itself. "early" is absent, so a result dropped before Init is not replayed after
  // it.
  EXPECT_EQ(Run<std::string>("return table.concat(seen, '|')"), "first ok|second ok|login []|real adult");

  // A second Init drops every listener the scripts added.
  HarlGame::SdkManager::instance()->Init();
  // Calls the callback directly, without a message or a frame. A surviving pay listener would push
  // the count above 4.
  Run("HarlGame.SdkManager.instance:PayCallBack('again')");
  EXPECT_EQ(Run<int>("return #seen"), 4);
}

}  // namespace
