/*
 * Collects the reset callbacks that component singletons add when created, and runs them all to
 * give a test a fresh start.
 */
#include "core/BehaviourSingleton.h"

#include <vector>

namespace HarlGame::Core::SingletonRegistry {

namespace {
std::vector<std::function<void()>>& Forgetters() {
  static std::vector<std::function<void()>> forgetters;
  return forgetters;
}
}  // namespace

void Add(std::function<void()> forget) {
  Forgetters().push_back(std::move(forget));
}

void ForgetAllForTests() {
  // Emptied before the callbacks run, so none stays registered for a second reset.
  auto forgetters = std::move(Forgetters());
  Forgetters().clear();
  for (auto& forget : forgetters) forget();
}

}  // namespace HarlGame::Core::SingletonRegistry
