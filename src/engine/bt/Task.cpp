/*
 * Drives a task's life and reads its stored properties. Execute opens a run and closes it on any
 * result but Running, while Abort closes one early; both go by m_running, which pairs each OnStart
 * with one OnEnd.
 */
#include "engine/bt/Task.h"

#include <charconv>

#include "engine/Errors.h"
#include "engine/bt/Behavior.h"

namespace Engine::Bt {

const char* TaskStatusName(TaskStatus status) {
  switch (status) {
    case TaskStatus::Inactive:
      return "Inactive";
    case TaskStatus::Failure:
      return "Failure";
    case TaskStatus::Success:
      return "Success";
    case TaskStatus::Running:
      return "Running";
  }
  return "?";
}

Behavior* Task::Owner() const {
  return static_cast<Behavior*>(Object::Resolve(m_owner));
}

TaskStatus Task::Execute(Task& task) {
  if (!task.m_running) {
    task.m_running = true;
    task.OnStart();
  }
  const TaskStatus status = task.OnUpdate();
  task.m_status = status;
  if (status != TaskStatus::Running) {
    // Cleared before OnEnd, just as m_status is set before it, so OnEnd sees the task stopped and
    // its result in place.
    task.m_running = false;
    task.OnEnd();
  }
  return status;
}

void Task::Abort(Task& task) {
  // This ends the walk as well: children below a task that is not running are not visited.
  if (!task.m_running) return;
  for (Task* child : task.m_children) Abort(*child);
  task.m_running = false;
  task.OnEnd();
}

std::string TaskProperties::Text(std::string_view name, std::string fallback) const {
  for (const auto& [key, value] : m_list) {
    if (key == name) return value;
  }
  return fallback;
}

int TaskProperties::Int(std::string_view name, int fallback) const {
  const std::string text = Text(name);
  // An absent property and one stored as empty text look the same here; both take the fallback.
  if (text.empty()) return fallback;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use: 12x parses as 12, and only the end test
  // refuses it.
  if (error != std::errc() || end != text.data() + text.size()) {
    throw ArgumentError("task property " + std::string(name) + " is not an integer: " + text);
  }
  return value;
}

bool TaskProperties::Bool(std::string_view name, bool fallback) const {
  const std::string text = Text(name);
  if (text.empty()) return fallback;
  if (text != "true" && text != "false") {
    throw ArgumentError("task property " + std::string(name) + " is not true or false: " + text);
  }
  return text == "true";
}

}  // namespace Engine::Bt
