/*
 * Builds a task tree from a stored asset and runs it through a small state machine. EnableBehavior
 * loads on demand and moves to Running; Tick then executes the root until it ends, when the tree
 * either restarts or goes to Completed. The flat m_tasks list, root first, is what the callbacks
 * iterate over and what Unload destroys. Shared variables live in a separate map and survive a
 * change of tree.
 */
#include "engine/bt/Behavior.h"

#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/bt/TaskRegistry.h"

namespace Engine::Bt {

void Behavior::SetExternalBehavior(Handle<BehaviourTreeAsset> tree) {
  // Read before Unload, which resets the state. A paused tree counts too, so its replacement
  // starts running.
  const bool wasRunning = m_state == State::Running || m_state == State::Paused;
  Unload();
  m_source = tree;
  if (const BehaviourTreeAsset* source = m_source.Get()) {
    for (const AssetPayloads::SharedVariable& variable : source->variables()) {
      // Variables left by an earlier tree also count as existing: if `speed` is already 5, a new
      // tree's 3 is ignored.
      if (!m_variables.contains(variable.name)) {
        m_variables.emplace(variable.name, SharedVariable::Make(variable.name, variable.value));
      }
    }
  }
  if (wasRunning) EnableBehavior();
}

// The state test leaves alone a tree that was already enabled or loaded before the start.
void Behavior::OnStart() {
  if (startWhenEnabled && m_state == State::Unloaded) EnableBehavior();
}

// Paused resumes in place, Unloaded loads first, and Ready or Completed runs again with the tasks
// already built.
void Behavior::EnableBehavior() {
  if (m_state == State::Paused) {
    m_state = State::Running;
    for (Task* task : m_tasks) task->OnPause(false);
    return;
  }
  if (m_state == State::Unloaded && !Load()) return;
  if (m_state == State::Running) return;
  m_state = State::Running;
  m_status = TaskStatus::Running;
}

void Behavior::DisableBehavior(bool pause) {
  if (m_state != State::Running) return;
  if (pause) {
    m_state = State::Paused;
    for (Task* task : m_tasks) task->OnPause(true);
    return;
  }
  if (Task* root = RootTask()) Task::Abort(*root);
  m_state = State::Ready;
}

std::shared_ptr<SharedVariable> Behavior::GetVariable(std::string_view name) const {
  const auto found = m_variables.find(name);
  return found == m_variables.end() ? nullptr : found->second;
}

void Behavior::SetVariable(std::string name, std::shared_ptr<SharedVariable> variable) {
  // A null entry is refused because SetVariableValue dereferences whatever it finds in the map.
  if (!variable) throw ArgumentError("SetVariable: the variable " + name + " is null");
  variable->SetName(name);
  m_variables[std::move(name)] = std::move(variable);
}

// With a matching type the same object is updated, so holders of its pointer see the new value.
// Otherwise a new object takes its place, and earlier holders keep the old one.
void Behavior::SetVariableValue(std::string_view name, const AssetPayloads::SharedValue& value) {
  const auto found = m_variables.find(name);
  if (found != m_variables.end() && found->second->GetValue().index() == value.index()) {
    found->second->SetValue(value);
    return;
  }
  m_variables.insert_or_assign(std::string(name), SharedVariable::Make(std::string(name), value));
}

Task* Behavior::Build(const AssetPayloads::TaskNode& node) {
  Task* task = TaskRegistry::Create(node.type, TaskProperties(node.properties));
  if (task == nullptr) throw ArgumentError("unknown task type " + node.type);
  // Added before its children, which gives parent-first order: a root with A (holding B) and C
  // yields root, A, B, C. It also means that if a child throws, Unload can destroy every task
  // built so far.
  m_tasks.push_back(task);
  task->SetName(node.type);
  task->m_gameObject = Handle<GameObject>(GetGameObject());
  task->m_owner = Id();
  for (const AssetPayloads::TaskNode& child : node.children) task->m_children.push_back(Build(child));
  return task;
}

bool Behavior::Load() {
  const BehaviourTreeAsset* source = m_source.Get();
  if (source == nullptr) return false;
  try {
    Build(source->root());
  } catch (const Error& e) {
    Console::Error("behaviour tree " + source->GetName() + ": " + e.what());
    Unload();
    return false;
  }
  m_state = State::Ready;
  // Snapshot: a task's awake may not change the tree, but it may reach into Lua, which may.
  const std::vector<Task*> tasks = m_tasks;
  for (Task* task : tasks) task->OnAwake();
  return true;
}

void Behavior::OnUpdate() {
  if (m_state == State::Running) Tick();
}

// A restarting tree stays Running, so its next execution waits for the next Tick.
void Behavior::Tick() {
  Task* root = RootTask();
  if (m_state != State::Running || root == nullptr) return;
  for (Task* task : m_tasks) {
    if (task->IsRunning()) task->OnFixedUpdate();
  }
  const TaskStatus status = Task::Execute(*root);
  if (status == TaskStatus::Running) return;
  if (restartWhenComplete) {
    for (Task* task : m_tasks) task->OnReset();
    return;
  }
  Complete(status);
}

void Behavior::OnLateUpdate() {
  // A tree that completed in this frame's update is no longer Running, so its tasks get no late
  // update.
  if (m_state != State::Running) return;
  for (Task* task : m_tasks) {
    if (task->IsRunning()) task->OnLateUpdate();
  }
}

void Behavior::Complete(TaskStatus status) {
  if (Task* root = RootTask()) Task::Abort(*root);
  // Set before the callbacks, so a task that asks during OnBehaviorComplete sees the final status.
  m_state = State::Completed;
  m_status = status;
  for (Task* task : m_tasks) task->OnBehaviorComplete();
}

void Behavior::Unload() {
  if (m_state == State::Running || m_state == State::Paused) Complete(TaskStatus::Inactive);
  std::vector<Task*> tasks;
  // The list is emptied before any task is destroyed, so RootTask() and Tasks() cannot return a
  // dead task meanwhile.
  tasks.swap(m_tasks);
  for (Task* task : tasks) Object::DestroyImmediate(task);
  m_state = State::Unloaded;
  m_status = TaskStatus::Inactive;
}

void Behavior::OnDestroy() {
  Unload();
}

}  // namespace Engine::Bt
