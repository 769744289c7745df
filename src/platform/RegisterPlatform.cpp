/*
 * Publishes the platform classes to Lua. RegisterPlatformForLua runs the three class
 * registrations, then adds GetSdkManager to HarlGame.LuaHelper. The strings are the names scripts
 * use, so changing one breaks scripts although the C++ still compiles. Lua functions meant as
 * listeners pass through ListenerOf, while the SdkManager methods are bound straight to the C++
 * members.
 */
#include "platform/RegisterPlatform.h"

#include <lua.hpp>

#include "binding/Callback.h"
#include "binding/Class.h"
#include "lua/RegistrationSupport.h"
#include "platform/DebugConsole.h"
#include "platform/SdkManager.h"

namespace HarlGame {

namespace {

using Binding::Class;
using Event = SdkManager::SdkEvent;

// Builds a new delegate on each call, so RemoveListener never receives the delegate object
// AddListener was given; a match has to rest on what the two delegates refer to.
Engine::Delegate<void(std::string)> ListenerOf(Binding::LuaFunction function) {
  return Binding::LuaCallback<void(std::string)>(std::move(function)).ToDelegate();
}

void RegisterSdkEvent(Binding::LuaState& lua) {
  Class<Event>(lua, "HarlGame.SdkManager.SdkEvent")
      .Constructor<>()
      .Method("AddListener",
              [](Event& self, Binding::LuaFunction fn) { self.AddListener(ListenerOf(std::move(fn))); })
      .Method("RemoveListener",
              [](Event& self, Binding::LuaFunction fn) { self.RemoveListener(ListenerOf(std::move(fn))); })
      .Method("RemoveAllListeners", &Event::RemoveAllListeners)
      .Method("Invoke", [](const Event& self, std::string result) { self.Invoke(std::move(result)); });
}

// The four events are writable properties: once a script assigns an SdkEvent of its own, the next
// callback raises that one. The callbacks are bound too, so a script can raise an event without
// the platform: PayCallBack("x") invokes onPay with "x".
void RegisterSdkManager(Binding::LuaState& lua) {
  Class<SdkManager>(lua, "HarlGame.SdkManager")
      .Base<Engine::Behaviour>()
      .Singleton([] { return SdkManager::instance(); })
      .Property("onLogin", &SdkManager::onLogin, &SdkManager::SetOnLogin)
      .Property("onLogout", &SdkManager::onLogout, &SdkManager::SetOnLogout)
      .Property("onPay", &SdkManager::onPay, &SdkManager::SetOnPay)
      .Property("onRealName", &SdkManager::onRealName, &SdkManager::SetOnRealName)
      .Method("Init", &SdkManager::Init)
      .Method("InitSdk", &SdkManager::InitSdk)
      .Method("Login", &SdkManager::Login)
      .Method("Logout", &SdkManager::Logout)
      .Method("Pay", &SdkManager::Pay)
      .Method("UploadData", &SdkManager::UploadData)
      .Method("Exit", &SdkManager::Exit)
      .Method("DeleteAccount", &SdkManager::DeleteAccount)
      .Method("ShowAgreementDialog", &SdkManager::ShowAgreementDialog)
      .Method("GetAgreement", &SdkManager::GetAgreement)
      .Method("GetAuthenticationBean", &SdkManager::GetAuthenticationBean)
      .Method("ShowRealNameVerification", &SdkManager::ShowRealNameVerification)
      .Method("GetAppName", &SdkManager::GetAppName)
      .Method("GetPackageName", &SdkManager::GetPackageName)
      .Method("HasNotch", &SdkManager::HasNotch)
      .Method("getNotchHeight", &SdkManager::getNotchHeight)
      .Method("SetCutPanel", &SdkManager::SetCutPanel)
      .Method("GetCutPanel", &SdkManager::GetCutPanel)
      .Method("LoginCallBack", &SdkManager::LoginCallBack)
      .Method("LogoutCallBack", &SdkManager::LogoutCallBack)
      .Method("PayCallBack", &SdkManager::PayCallBack)
      .Method("RealNameCallBack", &SdkManager::RealNameCallBack);
}

// LuaHelper.GetSdkManager() is SdkManager.instance. Raises only through the C API and holds nothing that
// needs a destructor.
int GetSdkManager(lua_State* L) {
  // Must be the same string that RegisterSdkManager registers; the lookup happens at each call.
  Registration::PushRegistered(L, "HarlGame.SdkManager");
  // Index -1 is the class value just pushed, and the instance lands above it. Returning 1 hands
  // only that top value to the script.
  lua_getfield(L, -1, "instance");
  return 1;
}

void RegisterDebugConsole(Binding::LuaState& lua) {
  Class<DebugConsole>(lua, "HarlGame.DebugConsole")
      .StaticMethod("OpenConsole", &DebugConsole::OpenConsole)
      .StaticMethod("CloseConsole", &DebugConsole::CloseConsole)
      .StaticMethod("SendMsg", &DebugConsole::SendMsg);
}

}  // namespace

void RegisterPlatformForLua(Binding::LuaState& lua) {
  RegisterSdkEvent(lua);
  RegisterSdkManager(lua);
  RegisterDebugConsole(lua);
  Registration::AddLuaFunction(lua, "HarlGame.LuaHelper", "GetSdkManager", &GetSdkManager);
}

}  // namespace HarlGame
