// The application core as the scripts see it: the registered types first (AppConst, FileUtil, GameMain),
// then the ones the scripts reach by name (GameApp.RoleLogout, NetEventCenter, MiniGameConfig, Logger,
// Loom, GameTime, AsyncOper).
//
// Script listeners of NetEventCenter take one value (any Lua value, nil when the dispatch has none), so
// every script dispatch reaches every script listener of its key. Loom.RunAsync is not offered: its job
// runs on a pool thread, and no Lua code may run off the main thread.
#include <any>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "binding/Callback.h"
#include "binding/Class.h"
#include "core/AppConst.h"
#include "core/AsyncOper.h"
#include "core/FileUtil.h"
#include "core/GameApp.h"
#include "core/GameMain.h"
#include "core/GameTime.h"
#include "core/Logger.h"
#include "core/Loom.h"
#include "core/MiniGameConfig.h"
#include "core/NetEventCenter.h"
#include "engine/Errors.h"
#include "lua/ScriptRegistrations.h"
#include "lua/ScriptValues.h"

namespace HarlGame {

namespace {

using Binding::Class;

// Every field of the field table, read and write, as a value of its own kind.
template <class V>
void AddAppConstField(Class<AppConst>& type, const AppConstField& field) {
  // The getter and setter keep a reference to the field, not a copy, so the table behind
  // AppConst::Fields() must stay in place as long as the Lua state can call them. V must be the
  // type the field holds: std::get throws std::bad_variant_access for any other alternative.
  type.StaticProperty(
      field.Name(), [&field] { return std::get<V>(field.Get()); }, [&field](V value) { field.Set(value); });
}

void RegisterAppConst(Binding::LuaState& lua) {
  Class<AppConst> type(lua, "HarlGame.AppConst");
  // Init is overloaded, so its bare address would be ambiguous; Select picks the form without
  // arguments.
  type.StaticMethod("Init", Binding::Select<void()>(&AppConst::Init));
  for (const AppConstField& field : AppConst::Fields()) {
    // The kind known at run time is turned into a template argument here, which keeps std::get in
    // AddAppConstField in step with the stored type. There is no default branch: a new
    // AppConstFieldKind needs its own case, or its fields get no property.
    switch (field.Kind()) {
      case AppConstFieldKind::Bool:
        AddAppConstField<bool>(type, field);
        break;
      case AppConstFieldKind::Int:
        AddAppConstField<std::int32_t>(type, field);
        break;
      case AppConstFieldKind::String:
        AddAppConstField<std::string>(type, field);
        break;
    }
  }
}

// ReadFile is wrapped so that scripts pass just the path. For WriteToFile, Select names the
// overload that takes its content as a byte span.
void RegisterFileUtil(Binding::LuaState& lua) {
  Class<FileUtil>(lua, "HarlGame.FileUtil")
      .StaticMethod("SetFolderNoSaveImp", &FileUtil::SetFolderNoSaveImp)
      .StaticMethod("ReadFile", [](const std::string& path) { return FileUtil::ReadFile(path); })
      .StaticMethod("ReadTextFile", &FileUtil::ReadTextFile)
      .StaticMethod(
          "WriteToFile",
          Binding::Select<bool(const std::string&, const std::string&, std::span<const std::uint8_t>)>(
              &FileUtil::WriteToFile))
      .StaticMethod("IsFileExist", &FileUtil::IsFileExist)
      .StaticMethod("CreateDir", &FileUtil::CreateDir)
      .StaticMethod("DeleteFile", &FileUtil::DeleteFile)
      .StaticMethod("DeleteDir", &FileUtil::DeleteDir);
}

void RegisterGameMain(Binding::LuaState& lua) {
  Class<GameMain>(lua, "HarlGame.GameMain")
      .Base<Engine::Behaviour>()
      .StaticMethod("New", [](Engine::GameObject* go) {
        // Checked here because AddComponent is called through the pointer on the next line.
        if (go == nullptr) throw Engine::ArgumentError("GameMain.New: the object is null");
        return go->AddComponent<GameMain>();
      });
}

void RegisterGameApp(Binding::LuaState& lua) {
  Class<GameApp>(lua, "HarlGame.GameApp")
      .Base<Engine::Behaviour>()
      .Singleton(&GameApp::instance)
      .Method("RoleLogout", &GameApp::RoleLogout);
}

using ScriptListener = Engine::Delegate<void(ScriptValue)>;

// The forms of one method differ in their argument count. All listeners share the signature
// void(ScriptValue), and DispatchEvent without data passes an empty ScriptValue, so both dispatch
// forms call listeners with that one type. Changing the ScriptListener type means changing what
// both dispatch forms pass.
void RegisterNetEventCenter(Binding::LuaState& lua) {
  using Core::NetEventCenter;
  Class<NetEventCenter>(lua, "HarlGame.Core.NetEventCenter")
      .Singleton(&NetEventCenter::instance)
      .Method("AddEventListener",
              [](NetEventCenter& self, std::int32_t key, ScriptListener listener) {
                self.AddEventListener(key, std::move(listener));
              })
      .Method("AddEventListener",
              [](NetEventCenter& self, std::int32_t key, ScriptListener listener, const ScriptTable& owner) {
                // The event centre is given the table's identity as the owner, not the
                // ScriptTable. RemoveAllListenerByOwner below passes the same member, so a script
                // has to use the same table for adding and for removing.
                self.AddEventListener(key, std::move(listener), owner.identity);
              })
      .Method("RemoveEventListener",
              [](NetEventCenter& self, std::int32_t key, ScriptListener listener) {
                // No owner is passed here, even for a listener that was added with one; the key
                // and the listener are all that the call hands over.
                self.RemoveEventListener(key, std::move(listener));
              })
      .Method("DispatchEvent",
              [](NetEventCenter& self, std::int32_t key) { self.DispatchEvent(key, ScriptValue{}); })
      .Method("DispatchEvent", [](NetEventCenter& self, std::int32_t key,
                                  ScriptValue data) { self.DispatchEvent(key, std::move(data)); })
      .Method("RemoveAllListenerByOwner",
              [](NetEventCenter& self, const ScriptTable& owner) {
                self.RemoveAllListenerByOwner(owner.identity);
              })
      .Method("DestroyAllEventListener", &NetEventCenter::DestroyAllEventListener);
}

// The tables as Lua tables, read when asked (the host rebuilds them on every Init).
template <class K, class V>
Binding::LuaTable TableOf(Binding::LuaState& lua, const HarlDictionary<K, V>& dictionary) {
  // Copies the dictionary by position, pairing GetKey(i) with GetValue(i). An empty dictionary
  // gives an empty table, not nil.
  Binding::LuaTable table = lua.NewTable();
  for (int i = 0; i < dictionary.Count(); ++i) {
    // Decided at compile time, so only the branch that fits K is instantiated. Integer keys are
    // widened to lua_Integer: a game id of 7 is found in Lua as t[7], not t["7"]. Other keys are
    // passed on as they are.
    if constexpr (std::is_integral_v<K>) {
      table.Set(static_cast<lua_Integer>(dictionary.GetKey(i)), dictionary.GetValue(i));
    } else {
      table.Set(dictionary.GetKey(i), dictionary.GetValue(i));
    }
  }
  return table;
}

// Each read of these two properties copies the whole dictionary. A table that a script took before
// a later Init keeps its old entries, so it must read the property again to see the new ones,
// while a loop should read it once into a local.
void RegisterMiniGameConfig(Binding::LuaState& lua) {
  Class<MiniGameConfig>(lua, "HarlGame.MiniGameConfig")
      .StaticMethod("Init", Binding::Select<void()>(&MiniGameConfig::Init))
      .StaticProperty("PackageNameToGameId",
                      [&lua] { return TableOf(lua, MiniGameConfig::PackageNameToGameId); })
      .StaticProperty("GameIdToAbName", [&lua] { return TableOf(lua, MiniGameConfig::GameIdToAbName); });
}

// Debug and Assert pass the script's text as the argument of a fixed "{0}" format, so braces
// inside it, as in "slot {3}", are not taken for placeholders. The other levels hand over the
// string alone. Keep a script's message out of the format position when adding a function here.
void RegisterLogger(Binding::LuaState& lua) {
  using Core::Logger;
  // The scripts' text is logged as it is (no composite formatting of their braces).
  Class<Logger>(lua, "HarlGame.Core.Logger")
      .StaticMethod("SetLevel", &Logger::SetLevel)
      .StaticMethod("IsSetLevel", &Logger::IsSetLevel)
      .StaticMethod("Debug", [](std::string_view message) { Logger::Debug("{0}", message); })
      .StaticMethod("Info", [](const std::string& message) { Logger::Info(message); })
      .StaticMethod("Warning", [](const std::string& message) { Logger::Warning(message); })
      .StaticMethod("Error", [](const std::string& message) { Logger::Error(message); })
      .StaticMethod("Fatal", [](const std::string& message) { Logger::Fatal(message); })
      .StaticMethod("Assert", [](bool expr) { Logger::Assert(expr); })
      .StaticMethod("Assert",
                    [](bool expr, std::string_view message) { Logger::Assert(expr, "{0}", message); });
}

void RegisterLoom(Binding::LuaState& lua) {
  using Action = Binding::LuaCallback<void(ScriptValue)>;
  // Adapts a Lua callback to the std::any parameter of a queued job. The cast must name exactly
  // the type that was put in, and both QueueOnMainThread forms below pass a ScriptValue; any other
  // type would throw std::bad_any_cast when the job runs, not when it is queued.
  const auto queued = [](Action action) {
    return [action = std::move(action)](std::any param) {
      // The any is moved into the cast, so the ScriptValue is moved out of it instead of being
      // copied.
      action(std::any_cast<ScriptValue>(std::move(param)));
    };
  };
  // Both lambdas capture the adapter by value, because it is a local of this function and scripts
  // call them after it has returned.
  Class<Loom>(lua, "HarlGame.Loom")
      .StaticMethod("QueueOnMainThread",
                    [queued](Action action, ScriptValue param) {
                      Loom::QueueOnMainThread(queued(std::move(action)), std::move(param));
                    })
      .StaticMethod("QueueOnMainThread",
                    [queued](Action action, ScriptValue param, float time) {
                      Loom::QueueOnMainThread(queued(std::move(action)), std::move(param), time);
                    })
      .StaticField("maxThreads", &Loom::maxThreads)
      .StaticProperty("numThreads", &Loom::numThreads);
}

// The static fields are bound by the address of the variable, whereas realtimeSinceStartup is a
// function that runs on each read.
void RegisterGameTime(Binding::LuaState& lua) {
  using Core::GameTime;
  Class<GameTime>(lua, "HarlGame.Core.GameTime")
      .StaticMethod("StartFrame", &GameTime::StartFrame)
      .StaticProperty("realtimeSinceStartup", &GameTime::realtimeSinceStartup)
      .StaticField("time", &GameTime::time)
      .StaticField("deltaTime", &GameTime::deltaTime)
      .StaticField("unscaledTime", &GameTime::unscaledTime)
      .StaticField("quickRealTime", &GameTime::quickRealTime)
      .StaticField("frameCount", &GameTime::frameCount);
}

// This class has a constructor and no singleton, so each script object that needs to track an
// operation creates its own AsyncOper. CurrOperId has a getter alone; it is not set from Lua.
void RegisterAsyncOper(Binding::LuaState& lua) {
  using Core::AsyncOper;
  Class<AsyncOper>(lua, "HarlGame.Core.AsyncOper")
      .Constructor<>()
      .Method("Begin", &AsyncOper::Begin)
      .Method("Cancel", &AsyncOper::Cancel)
      .Property("CurrOperId", &AsyncOper::CurrOperId)
      .Method("IsCurrOperValid", &AsyncOper::IsCurrOperValid);
}

}  // namespace

// RegisterEngine has to run on this state first: GameMain and GameApp name Engine.Behaviour as
// their base, and the binding copies a base's members when the derived class is registered.
void RegisterCore(Binding::LuaState& lua) {
  RegisterAppConst(lua);
  RegisterFileUtil(lua);
  RegisterGameMain(lua);
  RegisterGameApp(lua);
  RegisterNetEventCenter(lua);
  RegisterMiniGameConfig(lua);
  RegisterLogger(lua);
  RegisterLoom(lua);
  RegisterGameTime(lua);
  RegisterAsyncOper(lua);
}

}  // namespace HarlGame
