// The engine's AI and quality services as the scripts see them: the behaviour-tree runtime (the task
// status, the behaviour components, the stored tree or external behaviour, shared variables, and the two
// Lua task types, which this registration also makes available to stored trees), navigation (the mesh and
// its agent) and the graphics quality levels.
#include <string>
#include <variant>

#include <lua.hpp>

#include "binding/Class.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/bt/Behavior.h"
#include "engine/bt/SharedVariable.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/quality/QualitySettings.h"
#include "lua/AIActionLua.h"
#include "lua/RegistrationSupport.h"
#include "lua/ScriptRegistrations.h"

namespace Binding {

// A shared variable's value: a boolean, a number (an integer for int variables), a string or an
// Engine.Vector3.
template <>
struct Convert<Engine::AssetPayloads::SharedValue> {
  using Value = Engine::AssetPayloads::SharedValue;
  // The test goes by lua_type, not lua_isnumber or lua_isstring, because those two also accept
  // values Lua could coerce. A script's "5" therefore counts as a string and stays one. Whatever
  // is not a boolean, number or string is left to the Engine.Vector3 check.
  static bool Check(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING ||
           Convert<glm::vec3>::Check(L, idx);
  }
  // Relies on Check having accepted the value: the default branch takes everything that is not a
  // boolean, number or string for an Engine.Vector3. The type order here has to cover the same
  // cases as Check.
  static Value Get(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
      case LUA_TBOOLEAN:
        return lua_toboolean(L, idx) != 0;
      case LUA_TNUMBER:
        // The number's Lua subtype picks the alternative, not its value: 3 becomes the int32 3,
        // while 3.0 becomes the float 3.0f. A script that computes an int variable with `/` gets a
        // float, since that operator gives floats even for 6 / 2.
        if (lua_isinteger(L, idx)) return static_cast<std::int32_t>(lua_tointeger(L, idx));
        return static_cast<float>(lua_tonumber(L, idx));
      case LUA_TSTRING:
        return Convert<std::string>::Get(L, idx);
      default:
        return Convert<glm::vec3>::Get(L, idx);
    }
  }
  // Each alternative of the variant goes to its own Convert. decay_t strips the const reference
  // that the visitor sees, so that the lookup names the plain type, such as Convert<float>.
  static void Push(lua_State* L, const Value& value) {
    std::visit([L](const auto& v) { Convert<std::decay_t<decltype(v)>>::Push(L, v); }, value);
  }
  static const char* Expected(lua_State*) { return "boolean, number, string or Engine.Vector3"; }
};

}  // namespace Binding

namespace HarlGame {

namespace {

using Binding::Class;
using Engine::Bt::TaskStatus;

// Registers LuaTaskStatus, a wrapper around the C++ enum, so that a status is an object with its
// own __tostring. The status list stands here twice, as enumerators in the loop and as names in
// the Lua chunk. A status added to one must be added to the other, and the names must equal what
// TaskStatusName returns.
void RegisterTaskStatus(Binding::LuaState& lua) {
  Class<LuaTaskStatus> type(lua, "Engine.TaskStatus");
  for (const TaskStatus status :
       {TaskStatus::Inactive, TaskStatus::Failure, TaskStatus::Success, TaskStatus::Running}) {
    // The status is captured by value, because the getter runs long after the loop variable is
    // gone.
    type.StaticProperty(Engine::Bt::TaskStatusName(status), [status] { return LuaTaskStatus{status}; });
  }
  type.StaticMethod("__tostring", [](const LuaTaskStatus& status) {
    return std::string(Engine::Bt::TaskStatusName(status.value));
  });
  // The names listed here match the metamethods registered as static methods on the class above,
  // so the call comes after them.
  Registration::UseOperators<LuaTaskStatus>(lua, "Engine.TaskStatus", {"__tostring"});
  // One object per status, kept in the class table: a task's OnUpdate returns one every tick, and reading
  // a static property would make a new object each time.
  lua.Run(R"(
    local T = Engine.TaskStatus
    for _, name in ipairs({"Inactive", "Failure", "Success", "Running"}) do rawset(T, name, T[name]) end
  )",
          "=RegisterAI");
}

// The base class already offers Value through GetValue and SetValue, as a SharedValue. Here the
// name is bound to T's own member, which gives scripts the variable's real type.
template <class T>
void RegisterShared(Binding::LuaState& lua, const char* name) {
  Class<T>(lua, name).template Base<Engine::Bt::SharedVariable>().template Constructor<>().Field("Value",
                                                                                                 &T::Value);
}

// SharedVariable has to be registered before the three typed variables, since they name it as
// their base and take its members from it.
void RegisterSharedVariables(Binding::LuaState& lua) {
  using Engine::Bt::SharedVariable;
  Class<SharedVariable>(lua, "Engine.SharedVariable")
      .Property("Name", [](const SharedVariable& self) { return self.Name(); })
      .Property("Value", &SharedVariable::GetValue, &SharedVariable::SetValue)
      .Method("GetValue", &SharedVariable::GetValue)
      .Method("SetValue", &SharedVariable::SetValue);
  RegisterShared<Engine::Bt::SharedFloat>(lua, "Engine.SharedFloat");
  RegisterShared<Engine::Bt::SharedInt>(lua, "Engine.SharedInt");
  RegisterShared<Engine::Bt::SharedVector3>(lua, "Engine.SharedVector3");
}

// Needs two things to be in the state already: Engine.Behaviour, which RegisterEngine registers
// and Behavior names as its base, and Engine.BehaviourTreeAsset, which the chunk at the end reads.
// If that table entry were absent, the alias would silently be nil.
void RegisterBehaviors(Binding::LuaState& lua) {
  using Engine::Bt::Behavior;
  Class<Engine::Bt::Task>(lua, "Engine.Task")
      .Property("gameObject", &Engine::Bt::Task::gameObject)
      .Property("Owner", &Engine::Bt::Task::Owner);
  // DisableBehavior is bound once without and once with the pause flag, because a default argument
  // is not part of a member pointer's type. ExecutionStatus wraps the enum so that scripts get the
  // same type as the Engine.TaskStatus values.
  Class<Behavior>(lua, "Engine.Behavior")
      .Base<Engine::Behaviour>()
      .Property("ExternalBehavior", &Behavior::GetExternalBehavior, &Behavior::SetExternalBehavior)
      .Field("startWhenEnabled", &Behavior::startWhenEnabled)
      .Field("restartWhenComplete", &Behavior::restartWhenComplete)
      .Method("EnableBehavior", &Behavior::EnableBehavior)
      .Method("DisableBehavior", [](Behavior& self) { self.DisableBehavior(); })
      .Method("DisableBehavior", [](Behavior& self, bool pause) { self.DisableBehavior(pause); })
      .Property("ExecutionStatus", [](const Behavior& self) { return LuaTaskStatus{self.ExecutionStatus()}; })
      .Method("GetVariable",
              [](const Behavior& self, std::string_view name) { return self.GetVariable(name); })
      .Method("SetVariable", &Behavior::SetVariable)
      .Method("SetVariableValue",
              [](Behavior& self, std::string_view name, const Engine::AssetPayloads::SharedValue& value) {
                // The value has come through the SharedValue conversion above, so the script's
                // number subtype decides what is stored: passing 2 hands over an integer, 2.0 a
                // float.
                self.SetVariableValue(name, value);
              });
  Class<Engine::Bt::BehaviorTree>(lua, "Engine.BehaviorTree")
      .Base<Behavior>()
      .StaticMethod("AddTo", [](Engine::GameObject* go) {
        // A null object is refused before the call through the pointer, and the error names the
        // script function.
        if (go == nullptr) throw Engine::ArgumentError("AddTo: the game object is null");
        return go->AddComponent<Engine::Bt::BehaviorTree>();
      });
  // The stored tree is what a behaviour names as its external behaviour.
  lua.Run("Engine.ExternalBehavior = Engine.BehaviourTreeAsset", "=RegisterAI");
}

template <class T>
void RegisterLuaTask(Binding::LuaState& lua, const char* name) {
  Class<T>(lua, name)
      .template Base<Engine::Bt::Task>()
      .Field("luaScriptName", &T::luaScriptName)
      .Method("OnAwake", &T::OnAwake)
      .Method("OnStart", &T::OnStart)
      .Method("OnUpdate", [](T& self) { return LuaTaskStatus{self.OnUpdate()}; })
      .Method("OnLateUpdate", &T::OnLateUpdate)
      .Method("OnFixedUpdate", &T::OnFixedUpdate)
      .Method("OnEnd", &T::OnEnd)
      .Method("OnPause", &T::OnPause)
      .Method("OnBehaviorComplete", &T::OnBehaviorComplete)
      .Method("OnReset", &T::OnReset)
      .Method("SetIntValue", &T::SetIntValue)
      .Method("SetFloatValue", &T::SetFloatValue)
      .StaticMethod("LoadLuaString", &T::LoadLuaString);
}

// The Load lambda returns nothing, so a script gets no result from it. On the agent, destination
// and velocity go through lambdas with a deduced return type, so they return values, never
// references into the agent.
void RegisterNavigation(Binding::LuaState& lua) {
  using Engine::Nav::NavMesh;
  using Engine::Nav::NavMeshAgent;
  Class<NavMesh>(lua, "Engine.NavMesh")
      .StaticMethod("Load", [](std::span<const std::uint8_t> bytes) { NavMesh::Load(bytes); })
      .StaticMethod("Clear", &NavMesh::Clear)
      .StaticProperty("isLoaded", &NavMesh::IsLoaded)
      .StaticMethod("SamplePosition", &NavMesh::SamplePosition);
  Class<NavMeshAgent>(lua, "Engine.NavMeshAgent")
      .Base<Engine::Behaviour>()
      .StaticMethod("AddTo",
                    [](Engine::GameObject* go) {
                      if (go == nullptr) throw Engine::ArgumentError("AddTo: the game object is null");
                      return go->AddComponent<NavMeshAgent>();
                    })
      .Field("speed", &NavMeshAgent::speed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("isStopped", &NavMeshAgent::isStopped)
      .Method("SetDestination", &NavMeshAgent::SetDestination)
      .Method("ResetPath", &NavMeshAgent::ResetPath)
      .Property("hasPath", &NavMeshAgent::hasPath)
      .Property("destination", [](const NavMeshAgent& self) { return self.destination(); })
      .Property("remainingDistance", &NavMeshAgent::remainingDistance)
      .Property("velocity", [](const NavMeshAgent& self) { return self.velocity(); });
}

// The getters ask Current() on each read, so a script sees the settings in force after a
// SetQualityLevel without fetching anything again. The names getter holds a reference to the
// LuaState, which has to outlive the registered class.
void RegisterQualitySettings(Binding::LuaState& lua) {
  using Engine::QualitySettings;
  Class<QualitySettings>(lua, "Engine.QualitySettings")
      .StaticProperty("names",
                      [&lua] {
                        // Each read builds a new table, so a script that changes its copy does not
                        // alter the engine's list. A loop over the names should keep the table in
                        // a local.
                        Binding::LuaTable names = lua.NewTable();
                        const auto levels = QualitySettings::names();
                        for (std::size_t i = 0; i < levels.size(); ++i) {
                          // Shifted by one because Lua sequences start at 1: levels[0] is stored
                          // at index 1, and the length operator then gives the number of levels.
                          names.Set(static_cast<lua_Integer>(i) + 1, levels[i]);
                        }
                        return names;
                      })
      .StaticMethod("GetQualityLevel", &QualitySettings::GetQualityLevel)
      .StaticMethod("SetQualityLevel", [](int level) { QualitySettings::SetQualityLevel(level); })
      .StaticMethod("SetQualityLevel",
                    [](int level, bool expensive) { QualitySettings::SetQualityLevel(level, expensive); })
      .StaticProperty("pixelLightCount", [] { return QualitySettings::Current().pixelLightCount; })
      .StaticProperty("shadows", [] { return QualitySettings::Current().shadows; })
      .StaticProperty("shadowDistance", [] { return QualitySettings::Current().shadowDistance; })
      .StaticProperty("antiAliasing", [] { return QualitySettings::Current().antiAliasing; })
      .StaticProperty("masterTextureLimit", [] { return QualitySettings::Current().masterTextureLimit; })
      .StaticProperty("vSyncCount", [] { return QualitySettings::Current().vSyncCount; })
      .StaticProperty("lodBias", [] { return QualitySettings::Current().lodBias; });
}

}  // namespace

// RegisterBehaviors must run before the two RegisterLuaTask calls, because it registers their
// base, Engine.Task.
void RegisterAI(Binding::LuaState& lua) {
  RegisterTaskStatus(lua);
  RegisterSharedVariables(lua);
  RegisterBehaviors(lua);
  RegisterLuaTask<AIActionLua>(lua, "AIActionLua");
  RegisterLuaTask<AIConditionalLua>(lua, "AIConditionalLua");
  RegisterLuaTaskTypes();
  RegisterNavigation(lua);
  RegisterQualitySettings(lua);
}

}  // namespace HarlGame
