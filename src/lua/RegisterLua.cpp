// The Lua host's own types as the scripts see them: LuaCoroutine, LuaBehaviour, LuaHelper and
// EngineObjectExtention (registered), then Util (reached by name).
// LuaHelper's GetSdkManager comes with the platform services' registration.
#include <string_view>

#include <lua.hpp>

#include "binding/Class.h"
#include "engine/Object.h"
#include "lua/EngineObjectExtention.h"
#include "lua/LuaBehaviour.h"
#include "lua/LuaCoroutine.h"
#include "lua/LuaHelper.h"
#include "lua/RegistrationSupport.h"
#include "lua/ScriptRegistrations.h"
#include "lua/ScriptValues.h"
#include "lua/Util.h"

namespace HarlGame {

namespace {

using Binding::Class;
using Binding::Select;

// Scripts reach LuaCoroutine through the instance accessor registered here. No constructor or
// Create is offered for it, unlike LuaBehaviour, which has a static Create.
void RegisterLuaCoroutine(Binding::LuaState& lua) {
  Class<Core::LuaCoroutine>(lua, "HarlGame.Core.LuaCoroutine")
      .Base<Engine::Behaviour>()
      .Singleton(&Core::LuaCoroutine::instance)
      .Method("init", &Core::LuaCoroutine::init);
}

void RegisterLuaBehaviour(Binding::LuaState& lua) {
  Class<LuaBehaviour>(lua, "HarlGame.LuaBehaviour")
      .Base<Engine::Behaviour>()
      .StaticMethod("Create", &LuaBehaviour::Create);
}

void RegisterLuaHelper(Binding::LuaState& lua) {
  // The Class object is kept in a variable because GetType takes another route than the static
  // methods. AddLuaFunction gets the class by its name, not as an object, so the class of that
  // name is set up first. RegisterUtil keeps the same order for CallLuaFunction.
  Class<LuaHelper> type(lua, "HarlGame.LuaHelper");
  Registration::AddLuaFunction(lua, "HarlGame.LuaHelper", "GetType", &LuaHelper::GetType);
  type.StaticMethod("GetResManager", &LuaHelper::GetResManager)
      .StaticMethod("SetLayerRecursive", &LuaHelper::SetLayerRecursive)
      .StaticMethod("FixGameFiles", &LuaHelper::FixGameFiles)
      .StaticMethod("GetNavClosestPoint", &LuaHelper::GetNavClosestPoint)
      .StaticMethod("GetRuntimePlatformId", &LuaHelper::GetRuntimePlatformId)
      .StaticMethod("SetQualityLevel", &LuaHelper::SetQualityLevel);
}

void RegisterEngineObjectExtention(Binding::LuaState& lua) {
  Class<EngineObjectExtention>(lua, "HarlGame.EngineObjectExtention")
      .StaticMethod("IsNull", &EngineObjectExtention::IsNull);
}

void RegisterUtil(Binding::LuaState& lua) {
  // Util::ClearMemory needs a lua_State, but scripts call it without arguments, so the raw pointer
  // is captured by value below. A call made inside a Lua coroutine therefore still passes the
  // state taken here, not the coroutine's own.
  lua_State* L = lua.Raw();
  // The address of an overloaded function does not say which overload is meant, so Select names
  // the signature for each entry. Integers and floats have separate entries for Int and Long: as a
  // double, 9007199254740993 would already have become 9007199254740992 before the conversion.
  // DataPath, NetAvailable and IsWifi are properties, so scripts read them without parentheses,
  // while AppContentPath and GetTime are called.
  Class<Util>(lua, "HarlGame.Util")
      .StaticMethod("Int", Select<std::int32_t(std::int64_t)>(&Util::Int))
      .StaticMethod("Int", Select<std::int32_t(double)>(&Util::Int))
      .StaticMethod("Int", Select<std::int32_t(std::string_view)>(&Util::Int))
      .StaticMethod("Int", Select<std::int32_t(bool)>(&Util::Int))
      .StaticMethod("Float", Select<float(double)>(&Util::Float))
      .StaticMethod("Float", Select<float(std::string_view)>(&Util::Float))
      .StaticMethod("Float", Select<float(bool)>(&Util::Float))
      .StaticMethod("Long", Select<std::int64_t(std::int64_t)>(&Util::Long))
      .StaticMethod("Long", Select<std::int64_t(double)>(&Util::Long))
      .StaticMethod("Long", Select<std::int64_t(std::string_view)>(&Util::Long))
      .StaticMethod("Long", Select<std::int64_t(bool)>(&Util::Long))
      .StaticMethod("Random", Select<std::int32_t(std::int32_t, std::int32_t)>(&Util::Random))
      .StaticMethod("Random", Select<float(float, float)>(&Util::Random))
      .StaticMethod("Uid", &Util::Uid)
      .StaticMethod("GetTime", &Util::GetTime)
      .StaticMethod("Child", Select<Engine::GameObject*(Engine::GameObject*, std::string_view)>(&Util::Child))
      .StaticMethod("Child", Select<Engine::GameObject*(Engine::Transform*, std::string_view)>(&Util::Child))
      .StaticMethod("Peer", Select<Engine::GameObject*(Engine::GameObject*, std::string_view)>(&Util::Peer))
      .StaticMethod("Peer", Select<Engine::GameObject*(Engine::Transform*, std::string_view)>(&Util::Peer))
      .StaticMethod("md5", &Util::md5)
      .StaticMethod("md5file", &Util::md5file)
      .StaticMethod("ClearChild", &Util::ClearChild)
      .StaticMethod("ClearMemory", [L] { Util::ClearMemory(L); })
      .StaticProperty("DataPath", &Util::DataPath)
      .StaticMethod("GetRelativePath", &Util::GetRelativePath)
      .StaticMethod("GetFileText", &Util::GetFileText)
      .StaticProperty("NetAvailable", &Util::NetAvailable)
      .StaticProperty("IsWifi", &Util::IsWifi)
      .StaticMethod("AppContentPath", &Util::AppContentPath)
      .StaticMethod("Log", &Util::Log)
      .StaticMethod("LogWarning", &Util::LogWarning)
      .StaticMethod("LogError", &Util::LogError);
  Registration::AddLuaFunction(lua, "HarlGame.Util", "CallLuaFunction", &Util::CallLuaFunction);
}

}  // namespace

// The five steps register different classes and none uses what another has set up, so their order
// among themselves is free. LuaCoroutine and LuaBehaviour name Engine::Behaviour as their base,
// which none of these steps registers.
void RegisterLua(Binding::LuaState& lua) {
  RegisterLuaCoroutine(lua);
  RegisterLuaBehaviour(lua);
  RegisterLuaHelper(lua);
  RegisterEngineObjectExtention(lua);
  RegisterUtil(lua);
}

}  // namespace HarlGame
