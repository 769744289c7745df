#pragma once
// Task types by the name a stored tree gives them. The runtime's composites and decorators are always
// there; other subsystems add their own (the Lua host adds its script tasks). Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include "engine/bt/Task.h"

namespace Engine::Bt {

class TaskRegistry {
 public:
  // Makes a task object (Object::Create) from the stored task's properties; may raise ArgumentError.
  using Factory = std::function<Task*(const TaskProperties& properties)>;

  static void Register(std::string typeName, Factory factory);
  // The new task, or null for a type nobody registered.
  static Task* Create(std::string_view typeName, const TaskProperties& properties);
};

}  // namespace Engine::Bt
