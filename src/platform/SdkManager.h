#pragma once
// The single point through which the game reaches the phone platform's account and payment SDK. Each
// operation calls one method of the running Android activity by name (the method names are the platform
// side's contract and differ from ours in three places: GetPackageName -> "getPackageName0", SetCutPanel ->
// "ToCutPanel", getNotchHeight keeps its lower-case first letter). The platform answers through the four
// callbacks, sent by name to this component's object "_HarlGame.SdkManager", which raise the four events.
//
// Failures: the six informational queries (GetAppName, GetPackageName, HasNotch, getNotchHeight,
// SetCutPanel, GetCutPanel) write the platform's failure to the plain console channel and give a fallback;
// every other call lets the failure (a missing activity included) reach the caller.
// The activity is read once, when the component wakes; without one it stays empty.
// Thread rules: main thread only; the component keeps no SDK state of its own and does nothing per frame.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/BehaviourSingleton.h"
#include "engine/Event.h"
#include "engine/android/AndroidBridge.h"
#include "engine/android/MessageTarget.h"

namespace HarlGame {

class SdkManager : public Core::BehaviourSingleton<SdkManager>, public Engine::MessageTarget {
 public:
  // An event with one string argument; listeners are called in the order they were added.
  class SdkEvent : public Engine::Event<std::string> {};
  using EventPtr = std::shared_ptr<SdkEvent>;

  const char* TypeName() const override { return "SdkManager"; }

  const EventPtr& onLogin() const { return m_onLogin; }
  const EventPtr& onLogout() const { return m_onLogout; }
  const EventPtr& onPay() const { return m_onPay; }
  const EventPtr& onRealName() const { return m_onRealName; }
  void SetOnLogin(EventPtr event) { m_onLogin = std::move(event); }
  void SetOnLogout(EventPtr event) { m_onLogout = std::move(event); }
  void SetOnPay(EventPtr event) { m_onPay = std::move(event); }
  void SetOnRealName(EventPtr event) { m_onRealName = std::move(event); }

  // Four new, empty events (listeners added before are dropped). Does not touch the platform.
  void Init();

  void InitSdk();
  void Login();
  void Logout();
  void Pay(const std::string& data);
  void UploadData(const std::string& data);
  void Exit();
  void DeleteAccount();
  void ShowAgreementDialog();
  std::string GetAgreement();
  bool GetAuthenticationBean();
  void ShowRealNameVerification();

  std::string GetAppName();
  std::string GetPackageName();
  bool HasNotch();
  std::int32_t getNotchHeight();
  void SetCutPanel(const std::string& value);
  std::string GetCutPanel();

  // From the platform: each raises its event with `result` unchanged, or does nothing without one.
  void LoginCallBack(const std::string& result);
  void LogoutCallBack(const std::string& result);
  void PayCallBack(const std::string& result);
  void RealNameCallBack(const std::string& result);

  bool ReceiveMessage(std::string_view method, const std::string& argument) override;

  // The fallbacks of GetAppName and GetPackageName: the product's name and its own Android package
  // identifier (the first entry of the mini-game table).
  static inline std::string productName = "HarlGame";
  static std::string DefaultPackageName();

 protected:
  void OnAwake() override;

 private:
  const Engine::Android::AndroidJavaObject& Activity() const;
  // A call with a fallback: the failure goes to the plain console channel.
  template <class R>
  R CallOrFallback(const std::string& method, const std::vector<std::string>& arguments, R fallback);

  EventPtr m_onLogin;
  EventPtr m_onLogout;
  EventPtr m_onPay;
  EventPtr m_onRealName;
  std::optional<Engine::Android::AndroidJavaObject> androidJO;
};

}  // namespace HarlGame
