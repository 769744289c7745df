#include "lua/AIActionLua.h"

#include "binding/LuaState.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/bt/Behavior.h"
#include "engine/bt/TaskRegistry.h"
#include "lua/LuaApp.h"

namespace HarlGame {

namespace {

// A value that is kept when it is a table and dropped otherwise, without an error.
struct TableIfAny {
  std::optional<Binding::LuaTable> table;
};

Engine::Bt::Behavior& OwnerOf(const Engine::Bt::Task& task) {
  Engine::Bt::Behavior* owner = task.Owner();
  if (owner == nullptr) throw Engine::InvalidOperationError("the task has no behaviour tree");
  return *owner;
}

}  // namespace

}  // namespace HarlGame

namespace Binding {

template <>
struct Convert<HarlGame::TableIfAny> {
  static bool Check(lua_State*, int) { return true; }
  static HarlGame::TableIfAny Get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) return {};
    return {Convert<LuaTable>::Get(L, idx)};
  }
  static const char* Expected(lua_State*) { return "any value"; }
};

}  // namespace Binding

namespace HarlGame {

template <class Base>
std::vector<std::uint8_t> LuaTask<Base>::LoadLuaString(std::string filepath) {
  const std::string name = filepath;
  auto bytes = LuaApp::instance().LuaLoaderFromRes(filepath);
  if (!bytes) throw Engine::ArgumentError("cannot find the Lua module " + name);
  return std::move(*bytes);
}

template <class Base>
void LuaTask<Base>::OnAwake() {
  Base::OnAwake();
  if (luaScriptName.empty()) {
    Engine::Console::Error("fullLuaFileName is null");
    return;
  }
  try {
    Awake();
  } catch (const std::exception& e) {
    Engine::Console::Error(e.what());
  }
}

template <class Base>
void LuaTask<Base>::Awake() {
  Binding::LuaState& lua = LuaApp::instance().LuaEnv();
  {
    // The private environment: reads fall through to the globals, writes stay here.
    Binding::LuaTable environment = lua.NewTable();
    {
      Binding::LuaTable metatable = lua.NewTable();
      metatable.Set("__index", lua.Globals());
      lua.GetGlobal<Binding::LuaFunction>("setmetatable").Call(environment, metatable);
    }
    const std::vector<std::uint8_t> bytes = LoadLuaString(luaScriptName);
    const std::string_view code(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    m_scriptEnv = lua.Load(code, luaScriptName, &environment).template Call<Binding::LuaTable>();
  }
  const Binding::LuaTable& module = *m_scriptEnv;
  using Function = std::optional<Binding::LuaFunction>;
  m_onAwake = module.Get<Function>("OnAwake");
  m_onStart = module.Get<Function>("OnStart");
  m_onUpdate = module.Get<Function>("OnUpdate");
  m_onLateUpdate = module.Get<Function>("OnLateUpdate");
  m_onFixedUpdate = module.Get<Function>("OnFixedUpdate");
  m_onEnd = module.Get<Function>("OnEnd");
  m_onPause = module.Get<Function>("OnPause");
  m_onBehaviorComplete = module.Get<Function>("OnBehaviorComplete");
  m_onReset = module.Get<Function>("OnReset");
  const Function create = module.Get<Function>("New");
  if (!create) {
    m_scriptEnv.reset();
    Engine::Console::Error("lua action need New function: " + luaScriptName);
    return;
  }
  m_scriptEnv.reset();  // the module table: only its functions are kept
  Engine::Bt::Task* self = this;
  m_scriptEnv = create->template Call<TableIfAny>(this->gameObject(), self, this->Owner()).table;
  if (m_onAwake) {
    const Binding::LuaFunction awake = std::move(*m_onAwake);
    m_onAwake.reset();
    awake.Call(m_scriptEnv);
  }
}

template <class Base>
void LuaTask<Base>::CallBound(const std::optional<Binding::LuaFunction>& function) {
  if (function) function->Call(m_scriptEnv);
}

template <class Base>
Engine::Bt::TaskStatus LuaTask<Base>::OnUpdate() {
  if (!m_onUpdate) return Engine::Bt::TaskStatus::Failure;
  return m_onUpdate->template Call<LuaTaskStatus>(m_scriptEnv).value;
}

template <class Base>
void LuaTask<Base>::OnBehaviorComplete() {
  CallBound(m_onBehaviorComplete);
  for (auto* function : {&m_onStart, &m_onUpdate, &m_onLateUpdate, &m_onFixedUpdate, &m_onEnd, &m_onPause,
                         &m_onBehaviorComplete, &m_onReset}) {
    function->reset();
  }
  m_scriptEnv.reset();
  Base::OnBehaviorComplete();
}

template <class Base>
void LuaTask<Base>::SetIntValue(const std::string& name, std::int32_t value) {
  OwnerOf(*this).SetVariableValue(name, value);
}

template <class Base>
void LuaTask<Base>::SetFloatValue(const std::string& name, float value) {
  OwnerOf(*this).SetVariableValue(name, value);
}

template class LuaTask<Engine::Bt::Action>;
template class LuaTask<Engine::Bt::Conditional>;

void RegisterLuaTaskTypes() {
  Engine::Bt::TaskRegistry::Register("AIActionLua", [](const Engine::Bt::TaskProperties& properties) {
    auto* task = Engine::Object::Create<AIActionLua>();
    task->luaScriptName = properties.Text("luaScriptName");
    return static_cast<Engine::Bt::Task*>(task);
  });
  Engine::Bt::TaskRegistry::Register("AIConditionalLua", [](const Engine::Bt::TaskProperties& properties) {
    auto* task = Engine::Object::Create<AIConditionalLua>();
    task->luaScriptName = properties.Text("luaScriptName");
    return static_cast<Engine::Bt::Task*>(task);
  });
}

}  // namespace HarlGame
