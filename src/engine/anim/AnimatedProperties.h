#pragma once
// The property names a clip curve may drive. Built in, on the object's transform: localPosition.x/y/z,
// localScale.x/y/z, localEulerAngles.x/y/z (degrees), localRotation.x/y/z/w (quaternion components,
// normalised after writing) and, on the object, active (on above 0.5). Other subsystems register more
// (a UI colour, a material value): a name and a setter taking the found object and the value.
// Main thread only.
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

class GameObject;

class AnimatedProperties {
 public:
  using Setter = std::function<void(GameObject&, float)>;
  static void Register(std::string name, Setter setter);
  // The registered setter of `name`, or null.
  static const Setter* Find(std::string_view name);
};

}  // namespace Engine
