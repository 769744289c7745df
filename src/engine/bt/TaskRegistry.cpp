/*
 * Maps type names to functions that create tasks; Create looks a name up and hands the properties
 * to the factory it finds.
 */
#include "engine/bt/TaskRegistry.h"

#include <map>

#include "engine/bt/Composites.h"

namespace Engine::Bt {

namespace {

template <class T>
TaskRegistry::Factory Plain() {
  return [](const TaskProperties&) -> Task* { return Object::Create<T>(); };
}

std::map<std::string, TaskRegistry::Factory, std::less<>>& Factories() {
  // Built on the first call, so Register works even from another file's static initialiser. The
  // transparent less lets find take a string_view without making a string.
  static std::map<std::string, TaskRegistry::Factory, std::less<>> factories = {
      {"Sequence", Plain<Sequence>()},
      {"Selector", Plain<Selector>()},
      {"Parallel", Plain<Parallel>()},
      {"Inverter", Plain<Inverter>()},
      {"UntilFailure", Plain<UntilFailure>()},
      {"Repeater",
       [](const TaskProperties& properties) -> Task* {
         return Object::Create<Repeater>(properties.Int("count", -1), properties.Bool("endOnFailure", false));
       }},
  };
  return factories;
}

}  // namespace

void TaskRegistry::Register(std::string typeName, Factory factory) {
  // A name already present has its factory replaced, built-in ones included.
  Factories()[std::move(typeName)] = std::move(factory);
}

Task* TaskRegistry::Create(std::string_view typeName, const TaskProperties& properties) {
  const auto found = Factories().find(typeName);
  return found == Factories().end() ? nullptr : found->second(properties);
}

}  // namespace Engine::Bt
