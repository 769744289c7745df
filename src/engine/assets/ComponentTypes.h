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
};

}  // namespace Engine
