#pragma once
// The result of ticking a task.
namespace Engine::Bt {

enum class TaskStatus { Inactive, Failure, Success, Running };

const char* TaskStatusName(TaskStatus status);

}  // namespace Engine::Bt
