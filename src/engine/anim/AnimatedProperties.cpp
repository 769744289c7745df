/*
 * Keeps one process-wide table from property name to setter, created on first use; registering a
 * name again replaces its setter, and pointers from Find stay valid because entries are never
 * removed.
 */
#include "engine/anim/AnimatedProperties.h"

#include <map>
#include <utility>

namespace Engine {

namespace {
std::map<std::string, AnimatedProperties::Setter, std::less<>>& Registry() {
  static std::map<std::string, AnimatedProperties::Setter, std::less<>> registry;
  return registry;
}
}  // namespace

void AnimatedProperties::Register(std::string name, Setter setter) {
  Registry()[std::move(name)] = std::move(setter);
}

const AnimatedProperties::Setter* AnimatedProperties::Find(std::string_view name) {
  const auto it = Registry().find(name);
  return it != Registry().end() ? &it->second : nullptr;
}

}  // namespace Engine
