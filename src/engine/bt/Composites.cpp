/*
 * Ticks the children of the built-in parent tasks through Task::Execute and turns their results
 * into the parent's own. Sequence and Selector share one loop and differ only in the status that
 * lets it go on. What must last between ticks sits in members that OnStart resets.
 */
#include "engine/bt/Composites.h"

namespace Engine::Bt {

namespace {

// Runs children from `index` while each returns `goOn`; the first other result ends the parent.
TaskStatus RunInOrder(const std::vector<Task*>& children, std::size_t& index, TaskStatus goOn) {
  while (index < children.size()) {
    const TaskStatus status = Task::Execute(*children[index]);
    // Running leaves here too, with index unmoved, so the next tick calls the same child again.
    if (status != goOn) return status;
    ++index;
  }
  // Also the result without children: an empty Sequence succeeds, an empty Selector fails.
  return goOn;
}

}  // namespace

TaskStatus Sequence::OnUpdate() {
  return RunInOrder(Children(), m_index, TaskStatus::Success);
}

TaskStatus Selector::OnUpdate() {
  return RunInOrder(Children(), m_index, TaskStatus::Failure);
}

TaskStatus Parallel::OnUpdate() {
  const std::vector<Task*>& children = Children();
  bool allDone = true;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (m_succeeded[i]) continue;
    const TaskStatus status = Execute(*children[i]);
    if (status == TaskStatus::Failure) {
      // Abort passes over children that are not running, so those that already ended get no second
      // OnEnd.
      for (Task* other : children) Abort(*other);
      return TaskStatus::Failure;
    }
    m_succeeded[i] = status == TaskStatus::Success;
    allDone = allDone && m_succeeded[i];
  }
  return allDone ? TaskStatus::Success : TaskStatus::Running;
}

TaskStatus Inverter::OnUpdate() {
  if (Children().empty()) return TaskStatus::Failure;
  switch (Execute(*Children().front())) {
    case TaskStatus::Success:
      return TaskStatus::Failure;
    case TaskStatus::Failure:
      return TaskStatus::Success;
    default:
      return TaskStatus::Running;
  }
}

TaskStatus Repeater::OnUpdate() {
  if (Children().empty()) return TaskStatus::Failure;
  const TaskStatus status = Execute(*Children().front());
  if (status == TaskStatus::Running) return TaskStatus::Running;
  if (status == TaskStatus::Failure && m_endOnFailure) return TaskStatus::Failure;
  ++m_runs;
  // With m_count 3, runs 1 and 2 give Running and run 3 gives Success. The test follows the run,
  // so a count of 0 still runs the child once.
  return m_count >= 0 && m_runs >= m_count ? TaskStatus::Success : TaskStatus::Running;
}

TaskStatus UntilFailure::OnUpdate() {
  if (Children().empty()) return TaskStatus::Failure;
  return Execute(*Children().front()) == TaskStatus::Failure ? TaskStatus::Success : TaskStatus::Running;
}

}  // namespace Engine::Bt
