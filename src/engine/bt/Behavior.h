#pragma once
// The component that runs a behaviour tree on its scene object. The tree comes from a stored tree
// (BehaviourTreeAsset, the "external behaviour"); the component builds one task object per stored task,
// wakes them, and ticks the root once per frame from its update while it runs:
//   fixed update (running tasks) -> tick (Task::Execute on the root) -> late update (running tasks, in the
//   component's late update).
// When the root ends, the tree has completed: with restartWhenComplete every task gets OnReset and the
// next frame starts over; otherwise every task gets OnBehaviorComplete and the tree stops. Destroying the
// component completes a running tree the same way, then destroys its tasks.
// Shared variables take the stored tree's values when it is set; a variable set before keeps its value. A
// stored task of an unknown type is reported on the error channel and the tree does not run. Main thread
// only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/assets/BehaviourTreeAsset.h"
#include "engine/bt/SharedVariable.h"
#include "engine/bt/Task.h"

namespace Engine::Bt {

class Behavior : public Behaviour {
 public:
  const char* TypeName() const override { return "Behavior"; }

  Handle<BehaviourTreeAsset> GetExternalBehavior() const { return m_source; }
  // Another tree replaces the loaded one (completed first when running) and runs when the behaviour does.
  void SetExternalBehavior(Handle<BehaviourTreeAsset> tree);

  bool startWhenEnabled = true;
  bool restartWhenComplete = false;

  // Loads the tree when needed and runs it from the next frame; resumes a paused tree (OnPause(false)).
  void EnableBehavior();
  // Pauses (OnPause(true); resumed by EnableBehavior), or stops: running tasks end and the next
  // EnableBehavior starts the tree from its root.
  void DisableBehavior(bool pause = false);

  // Running while it runs or is paused; Success or Failure once complete; Inactive before it first runs.
  TaskStatus ExecutionStatus() const { return m_status; }

  std::shared_ptr<SharedVariable> GetVariable(std::string_view name) const;
  void SetVariable(std::string name, std::shared_ptr<SharedVariable> variable);
  // Sets the variable's value, or makes a variable of the value's type when it has none of that type.
  void SetVariableValue(std::string_view name, const AssetPayloads::SharedValue& value);

  Task* RootTask() const { return m_tasks.empty() ? nullptr : m_tasks.front(); }
  // Every task, depth first, parents before children.
  const std::vector<Task*>& Tasks() const { return m_tasks; }

  // One frame of the tree; the update calls it. Public for the runtime's own drivers (benchmarks).
  void Tick();

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  enum class State { Unloaded, Ready, Running, Paused, Completed };

  bool Load();
  Task* Build(const AssetPayloads::TaskNode& node);
  void Complete(TaskStatus status);
  void Unload();

  Handle<BehaviourTreeAsset> m_source;
  std::vector<Task*> m_tasks;
  std::map<std::string, std::shared_ptr<SharedVariable>, std::less<>> m_variables;
  State m_state = State::Unloaded;
  TaskStatus m_status = TaskStatus::Inactive;
};

// The behaviour component scenes and scripts add.
class BehaviorTree final : public Behavior {
 public:
  const char* TypeName() const override { return "BehaviorTree"; }
};

}  // namespace Engine::Bt
