/*
 * Forwards the game's requests to the Android activity by method name and turns the platform's
 * answers into events. OnAwake must have stored the activity before a request can reach the
 * platform, and Init creates the events the callbacks raise. Requests go through Activity()
 * directly or through CallOrFallback, which decides whether a failure reaches the caller. Answers
 * come in through ReceiveMessage, which picks the callback by name.
 */
#include "platform/SdkManager.h"

#include "core/AppConstDefaults.h"
#include "engine/Console.h"

namespace HarlGame {

namespace {

using Engine::Android::AndroidBridge;
using Engine::Android::AndroidError;

// The pointer is null until Init runs, and again if a setter stores null; the result is then
// dropped.
void Raise(const SdkManager::EventPtr& event, const std::string& result) {
  if (event) event->Invoke(result);
}

}  // namespace

std::string SdkManager::DefaultPackageName() {
  return std::string(AppConstDefaults::MiniGamePackages.front().packageName);
}

void SdkManager::OnAwake() {
  androidJO = AndroidBridge::CurrentActivity();  // a missing activity escapes to the engine's report
}

// Replaces the event objects instead of emptying them, so code still holding an old EventPtr keeps
// an event that the callbacks no longer raise.
void SdkManager::Init() {
  m_onLogin = std::make_shared<SdkEvent>();
  m_onLogout = std::make_shared<SdkEvent>();
  m_onPay = std::make_shared<SdkEvent>();
  m_onRealName = std::make_shared<SdkEvent>();
}

const Engine::Android::AndroidJavaObject& SdkManager::Activity() const {
  if (!androidJO) throw AndroidError("SdkManager has no Android activity");
  return *androidJO;
}

// With R as std::nullptr_t the Java method is called without a result, and control falls through
// to the final return.
template <class R>
R SdkManager::CallOrFallback(const std::string& method, const std::vector<std::string>& arguments,
                             R fallback) {
  // Activity() is called inside the try, so a missing activity also ends in the fallback: HasNotch
  // then logs the error and returns false.
  try {
    if constexpr (std::is_same_v<R, std::nullptr_t>) {
      Activity().Call(method, arguments);
    } else {
      return Activity().Call<R>(method, arguments);
    }
  } catch (const AndroidError& e) {
    Engine::Console::Log(e.FullText());
  } catch (const std::exception& e) {
    Engine::Console::Log(e.what());
  }
  return fallback;
}

void SdkManager::InitSdk() {
  Activity().Call("initSdk");
}
void SdkManager::Login() {
  Activity().Call("login");
}
void SdkManager::Logout() {
  Activity().Call("logout");
}
void SdkManager::Pay(const std::string& data) {
  Activity().Call("pay", {data});
}
void SdkManager::UploadData(const std::string& data) {
  Activity().Call("uploadData", {data});
}
void SdkManager::Exit() {
  Activity().Call("exit");
}
void SdkManager::DeleteAccount() {
  Activity().Call("deleteAccount");
}
void SdkManager::ShowAgreementDialog() {
  Activity().Call("showAgreementDialog");
}
std::string SdkManager::GetAgreement() {
  return Activity().Call<std::string>("getAgreement");
}
bool SdkManager::GetAuthenticationBean() {
  return Activity().Call<bool>("getAuthenticationBean");
}
void SdkManager::ShowRealNameVerification() {
  Activity().Call("showRealNameVerification");
}

std::string SdkManager::GetAppName() {
  return CallOrFallback<std::string>("getAppName", {}, productName);
}
// The fallback argument is built before the call, so the mini-game table must have a first entry
// even when the platform answers.
std::string SdkManager::GetPackageName() {
  return CallOrFallback<std::string>("getPackageName0", {}, DefaultPackageName());
}
bool SdkManager::HasNotch() {
  return CallOrFallback<bool>("hasNotch", {}, false);
}
// A returned 0 can be the platform's answer or the fallback; only the log tells them apart.
std::int32_t SdkManager::getNotchHeight() {
  return CallOrFallback<std::int32_t>("getNotchHeight", {}, 0);
}
void SdkManager::SetCutPanel(const std::string& value) {
  CallOrFallback<std::nullptr_t>("ToCutPanel", {value}, nullptr);
}
std::string SdkManager::GetCutPanel() {
  return CallOrFallback<std::string>("GetCutPanel", {}, "");
}

void SdkManager::LoginCallBack(const std::string& result) {
  Raise(m_onLogin, result);
}
void SdkManager::LogoutCallBack(const std::string& result) {
  Raise(m_onLogout, result);
}
void SdkManager::PayCallBack(const std::string& result) {
  Raise(m_onPay, result);
}
void SdkManager::RealNameCallBack(const std::string& result) {
  Raise(m_onRealName, result);
}

// Compares the whole name, case included, with each row: "PayCallBack" matches the third and
// raises m_onPay. A new callback needs a row here to be reachable by message.
bool SdkManager::ReceiveMessage(std::string_view method, const std::string& argument) {
  using Callback = void (SdkManager::*)(const std::string&);
  static constexpr std::pair<std::string_view, Callback> kCallbacks[] = {
      {"LoginCallBack", &SdkManager::LoginCallBack},
      {"LogoutCallBack", &SdkManager::LogoutCallBack},
      {"PayCallBack", &SdkManager::PayCallBack},
      {"RealNameCallBack", &SdkManager::RealNameCallBack},
  };
  for (const auto& [name, callback] : kCallbacks) {
    if (name == method) {
      (this->*callback)(argument);
      // True means the name was known, even if the event was null and nothing was raised.
      return true;
    }
  }
  return false;
}

}  // namespace HarlGame
