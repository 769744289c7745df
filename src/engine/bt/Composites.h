#pragma once
// The runtime's own parent tasks. Composites run their children in order:
//   Sequence  each child in turn while they succeed: Failure at the first failure, Success after the last;
//   Selector  each child in turn while they fail: Success at the first success, Failure after the last;
//   Parallel  every child in the same tick: Failure (the others aborted) as soon as one fails, Success once
//             all have succeeded.
// A child that returns Running makes its parent return Running; the next tick resumes at that child.
// Decorators have one child:
//   Inverter      swaps the child's Success and Failure;
//   Repeater      runs the child again after each end, one run per tick; properties "count" (runs before
//                 Success; -1, the default, repeats for ever) and "endOnFailure" (Failure at the child's
//                 first failure);
//   UntilFailure  runs the child again after each success, one run per tick; Success once it fails.
// Main thread only.
#include <vector>

#include "engine/bt/Task.h"

namespace Engine::Bt {

class Sequence final : public Task {
 public:
  const char* TypeName() const override { return "Sequence"; }
  void OnStart() override { m_index = 0; }
  TaskStatus OnUpdate() override;

 private:
  std::size_t m_index = 0;
};

class Selector final : public Task {
 public:
  const char* TypeName() const override { return "Selector"; }
  void OnStart() override { m_index = 0; }
  TaskStatus OnUpdate() override;

 private:
  std::size_t m_index = 0;
};

class Parallel final : public Task {
 public:
  const char* TypeName() const override { return "Parallel"; }
  void OnStart() override { m_succeeded.assign(Children().size(), false); }
  TaskStatus OnUpdate() override;

 private:
  std::vector<bool> m_succeeded;
};

class Inverter final : public Task {
 public:
  const char* TypeName() const override { return "Inverter"; }
  TaskStatus OnUpdate() override;
};

class Repeater final : public Task {
 public:
  Repeater(int count, bool endOnFailure) : m_count(count), m_endOnFailure(endOnFailure) {}
  const char* TypeName() const override { return "Repeater"; }
  void OnStart() override { m_runs = 0; }
  TaskStatus OnUpdate() override;

 private:
  int m_count;
  bool m_endOnFailure;
  int m_runs = 0;
};

class UntilFailure final : public Task {
 public:
  const char* TypeName() const override { return "UntilFailure"; }
  TaskStatus OnUpdate() override;
};

}  // namespace Engine::Bt
