#pragma once
// Behaviour-tree tasks whose logic lives in a Lua module: AIActionLua (an action) and AIConditionalLua (a
// conditional), the same code on two bases. The stored task names the module in its property
// "luaScriptName". When the tree wakes the task, the module is loaded in a private environment (reads fall
// through to the globals, writes stay private), its "New"(gameObject, task, tree) makes the task's script
// object, and every runtime callback is forwarded to the module function of the same name with that object:
//   awake -> "OnAwake" (once, then released), start -> "OnStart", update -> "OnUpdate" (must return an
//   Engine.TaskStatus; no "OnUpdate" is Failure), late/fixed update, end, pause (the flag is not passed),
//   reset, and tree completion -> "OnBehaviorComplete", after which every Lua handle is released.
// A missing function is skipped. Failures while waking (no module, a Lua error, no "New") go to the error
// channel and leave the task without a script object; later callbacks let Lua errors through to the
// runtime. Main thread only: the runtime ticks from the frame loop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding/Ref.h"
#include "engine/bt/Task.h"

namespace HarlGame {

// A task status as the scripts hand it back: a value of its own type, so that a plain number is refused.
struct LuaTaskStatus {
  Engine::Bt::TaskStatus value = Engine::Bt::TaskStatus::Inactive;
  bool operator==(const LuaTaskStatus&) const = default;
};

template <class Base>
class LuaTask : public Base {
 public:
  std::string luaScriptName;

  void OnAwake() override;
  void OnStart() override { CallBound(m_onStart); }
  Engine::Bt::TaskStatus OnUpdate() override;
  void OnLateUpdate() override { CallBound(m_onLateUpdate); }
  void OnFixedUpdate() override { CallBound(m_onFixedUpdate); }
  void OnEnd() override { CallBound(m_onEnd); }
  void OnPause(bool /*paused*/) override { CallBound(m_onPause); }
  void OnReset() override { CallBound(m_onReset); }
  void OnBehaviorComplete() override;

  // Set the owning tree's shared variable `name` (made when the tree has none of that type).
  void SetIntValue(const std::string& name, std::int32_t value);
  void SetFloatValue(const std::string& name, float value);

  // The module's bytes through the host's module loader ("a.b" -> "a/b.lua", the archive on a phone).
  static std::vector<std::uint8_t> LoadLuaString(std::string filepath);

  // The script object "New" made; none before awake or after a failed one.
  const std::optional<Binding::LuaTable>& ScriptObject() const { return m_scriptEnv; }

 private:
  void Awake();
  void CallBound(const std::optional<Binding::LuaFunction>& function);

  std::optional<Binding::LuaTable> m_scriptEnv;
  std::optional<Binding::LuaFunction> m_onAwake, m_onStart, m_onUpdate, m_onLateUpdate, m_onFixedUpdate,
      m_onEnd, m_onPause, m_onBehaviorComplete, m_onReset;
};

class AIActionLua final : public LuaTask<Engine::Bt::Action> {
 public:
  const char* TypeName() const override { return "AIActionLua"; }
};

class AIConditionalLua final : public LuaTask<Engine::Bt::Conditional> {
 public:
  const char* TypeName() const override { return "AIConditionalLua"; }
};

// Makes the two task types available to stored trees (property "luaScriptName").
void RegisterLuaTaskTypes();

}  // namespace HarlGame
