/*
 * Keeps a process-wide map of component factories and a queue of linking steps that wait until a
 * tree is complete. Whoever instantiates a tree calls BeginTree, adds components through Add,
 * whose factories may queue steps with AfterTreeBuilt, and passes BeginTree's mark to EndTree.
 * Trees can nest, so an inner tree must end before the one around it.
 */
#include "engine/assets/ComponentTypes.h"

#include <exception>
#include <iterator>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "engine/Console.h"
#include "engine/GameObject.h"

namespace Engine {

namespace {
std::map<std::string, ComponentTypes::Factory, std::less<>>& Factories() {
  static std::map<std::string, ComponentTypes::Factory, std::less<>> factories;
  return factories;
}
struct PendingState {
  std::vector<std::function<void()>> steps;
  int building = 0;  // trees being instantiated (a factory may instantiate one of its own)
};
PendingState& Pending() {
  static PendingState state;
  return state;
}
}  // namespace

void ComponentTypes::AfterTreeBuilt(std::function<void()> step) {
  if (Pending().building == 0) {
    step();
    return;
  }
  Pending().steps.push_back(std::move(step));
}

std::size_t ComponentTypes::BeginTree() {
  ++Pending().building;
  return Pending().steps.size();
}

// The steps from `mark` on belong to this tree. If an outer tree has queued 2 steps, an inner one
// gets mark 2; its EndTree takes the steps from index 2 and leaves the first 2 for the outer
// EndTree.
void ComponentTypes::EndTree(std::size_t mark) {
  PendingState& state = Pending();
  --state.building;
  // The steps move to a local list before they run, since a step may build another tree or queue
  // further steps and so change the shared vector.
  std::vector<std::function<void()>> steps(std::make_move_iterator(state.steps.begin() + mark),
                                           std::make_move_iterator(state.steps.end()));
  state.steps.resize(mark);
  for (auto& step : steps) {
    try {
      step();
    } catch (const std::exception& error) {
      Console::Error(fmt::format("Linking a stored object failed: {}", error.what()));
    }
  }
}

void ComponentTypes::Register(std::string typeName, Factory factory) {
  Factories()[std::move(typeName)] = std::move(factory);
}

void ComponentTypes::Unregister(std::string_view typeName) {
  auto& factories = Factories();
  if (auto it = factories.find(typeName); it != factories.end()) factories.erase(it);
}

bool ComponentTypes::IsRegistered(std::string_view typeName) {
  return Factories().contains(typeName);
}

Component* ComponentTypes::Add(GameObject& object, const AssetPayloads::ComponentData& component) {
  auto& factories = Factories();
  auto it = factories.find(component.type);
  if (it == factories.end()) {
    Console::Warning(
        fmt::format("The stored object '{}' names the component type '{}', which is not registered; "
                    "the component is skipped",
                    object.GetName(), component.type));
    return nullptr;
  }
  // A copy, because replacing or removing this map entry during the call would destroy the
  // function being run.
  const Factory factory = it->second;  // the factory may register types itself
  try {
    return factory(object, component.properties);
  } catch (const std::exception& error) {
    Console::Error(fmt::format("Adding the component '{}' to '{}' failed: {}", component.type,
                               object.GetName(), error.what()));
    return nullptr;
  }
}

}  // namespace Engine
