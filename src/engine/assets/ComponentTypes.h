#pragma once
// The component types that stored object trees (templates, scenes) can name. A subsystem that offers a
// component registers a factory under the type's name; instantiating a stored object calls the factory with
// the object and the stored properties (text values the factory parses). A stored component whose type is
// not registered is skipped with a console warning. Main thread only.
#include <functional>
#include <string>
#include <string_view>

#include "engine/assets/AssetPayloads.h"

namespace Engine {

class Component;
class GameObject;

class ComponentTypes {
 public:
  using Factory = std::function<Component*(GameObject&, const AssetPayloads::PropertyList&)>;

  // Replaces an earlier factory of the same name.
  static void Register(std::string typeName, Factory factory);
  static void Unregister(std::string_view typeName);
  static bool IsRegistered(std::string_view typeName);
  // Adds the component to `object`; null (after a warning) for an unknown type or a factory that fails.
  static Component* Add(GameObject& object, const AssetPayloads::ComponentData& component);
  // For a factory whose component refers to other objects of the stored tree (a child by its path): runs
  // `step` once the whole tree is built, before it wakes. Outside a tree's instantiation it runs at once.
  static void AfterTreeBuilt(std::function<void()> step);
  // Brackets a tree's instantiation: steps queue from BeginTree on, and EndTree runs the ones its tree
  // queued, in order (a failing one is reported on the console).
  static std::size_t BeginTree();
  static void EndTree(std::size_t mark);
};

}  // namespace Engine
