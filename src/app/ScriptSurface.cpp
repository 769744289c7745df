/*
 * Hands LuaApp the functions that make the C++ classes known to the scripts, in the order in which
 * they build on each other.
 */
#include "app/ScriptSurface.h"

#include "assets/RegisterAssets.h"
#include "camera/RegisterCamera.h"
#include "lua/LuaApp.h"
#include "lua/ScriptRegistrations.h"
#include "net/RegisterNet.h"
#include "platform/RegisterPlatform.h"
#include "widgets/RegisterWidgets.h"

namespace HarlHost {

void AddScriptSurface() {
  // A new subsystem's registration belongs between this line and RegisterMotion: after the engine
  // types its classes may derive from, and before the shortcuts that extend types already made.
  // Moving it outside that range would let a registration refer to a type not yet there.
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterEngine);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterCore);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterLua);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterLibraries);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterNetForLua);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterAssetsForLua);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterAI);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterRender);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterUI);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterPlatformForLua);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterCameraForLua);
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterWidgetsForLua);
  // Last: its shortcuts extend the engine types the registrations above made.
  HarlGame::LuaApp::AddRegistration(&HarlGame::RegisterMotion);
}

}  // namespace HarlHost
