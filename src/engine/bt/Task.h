#pragma once
// Tasks of the behaviour-tree runtime. A tree is made of task objects built from a stored tree
// (BehaviourTreeAsset) by TaskRegistry; the Behavior component that runs the tree owns them.
//
// Callbacks, in the order the runtime makes them:
//   OnAwake             once, when the tree is loaded (depth first, parents before children);
//   OnStart             when the task begins to run (again after every end);
//   OnUpdate            each tick while it runs; its status decides the task's result for the tick;
//   OnLateUpdate, OnFixedUpdate   each frame while it runs (the engine has no fixed step: fixed update runs
//                       once per frame, before the tick);
//   OnEnd               when it stops running: it finished, or its parent aborted it;
//   OnPause(paused)     when the behaviour is paused or resumed;
//   OnReset             when a completed tree restarts from the beginning;
//   OnBehaviorComplete  once the whole tree has completed (and is not restarting).
// Tasks are engine objects, so scripts that keep one see it null-equal once its tree is gone.
// Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/bt/TaskStatus.h"

namespace Engine::Bt {

class Behavior;

class Task : public Object {
 public:
  const char* TypeName() const override { return "Task"; }

  virtual void OnAwake() {}
  virtual void OnStart() {}
  virtual TaskStatus OnUpdate() { return TaskStatus::Success; }
  virtual void OnLateUpdate() {}
  virtual void OnFixedUpdate() {}
  virtual void OnEnd() {}
  virtual void OnPause(bool /*paused*/) {}
  virtual void OnReset() {}
  virtual void OnBehaviorComplete() {}

  // The scene object of the behaviour that runs the tree, and that behaviour.
  GameObject* gameObject() const { return m_gameObject.Get(); }
  Behavior* Owner() const;
  // The result of the last tick that ran this task (Inactive before it first ran).
  TaskStatus Status() const { return m_status; }
  bool IsRunning() const { return m_running; }

  // Runs one tick of `task`: OnStart when it begins, OnUpdate, OnEnd when it stops. Parents tick their
  // children with it.
  static TaskStatus Execute(Task& task);
  // Ends a running task and its running descendants (children first), as when a parent gives up on it.
  static void Abort(Task& task);

  const std::vector<Task*>& Children() const { return m_children; }

 protected:
  Task() = default;

 private:
  friend class Behavior;
  Handle<GameObject> m_gameObject;
  ObjectId m_owner;
  std::vector<Task*> m_children;  // owned by the behaviour, like this task
  TaskStatus m_status = TaskStatus::Inactive;
  bool m_running = false;
};

// A leaf that does something.
class Action : public Task {
 public:
  const char* TypeName() const override { return "Action"; }
};

// A leaf that tests something: Success for true, Failure for false.
class Conditional : public Task {
 public:
  const char* TypeName() const override { return "Conditional"; }
};

// Reads the properties a stored task carries (text values, as the tree asset keeps them).
class TaskProperties {
 public:
  explicit TaskProperties(const AssetPayloads::PropertyList& list) : m_list(list) {}
  std::string Text(std::string_view name, std::string fallback = {}) const;
  int Int(std::string_view name, int fallback) const;  // raises ArgumentError for a non-integer text
  bool Bool(std::string_view name, bool fallback) const;

 private:
  const AssetPayloads::PropertyList& m_list;
};

}  // namespace Engine::Bt
