#pragma once
// The arithmetic a tweener needs of the values it tweens: numbers, 2D/3D/4D vectors and colours move along
// their change (start + change × progress); rotations as quaternions move by spherical interpolation.
// Axis constraints pick the components a vector tween writes; snapping rounds each component.
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Color.h"

namespace Engine::Tweening {

// Bits of the components a vector tween may change; None changes all.
enum class AxisConstraint { None = 0, X = 2, Y = 4, Z = 8, W = 16 };

template <class T>
struct TweenValue {
  static T Sum(const T& a, const T& b) { return a + b; }
  static T Difference(const T& a, const T& b) { return a - b; }
  static T Along(const T& start, const T& change, float amount) { return start + change * amount; }
  static float Distance(const T& change) {
    if constexpr (std::is_same_v<T, float>) {
      return std::abs(change);
    } else {
      return glm::length(change);
    }
  }
  static T Snap(const T& value) {
    if constexpr (std::is_same_v<T, float>) {
      return std::round(value);
    } else {
      return glm::round(value);
    }
  }
  // Keeps the components outside the constraint from `current`.
  static T Constrain(const T& value, const T& current, AxisConstraint axis) {
    if constexpr (std::is_same_v<T, float>) {
      return value;
    } else {
      if (axis == AxisConstraint::None) return value;
      T result = current;
      const int bits = static_cast<int>(axis);
      for (int i = 0; i < T::length(); ++i) {
        if ((bits & (2 << i)) != 0) result[i] = value[i];
      }
      return result;
    }
  }
};

template <>
struct TweenValue<Color> {
  static Color Sum(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
  static Color Difference(const Color& a, const Color& b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
  }
  static Color Along(const Color& start, const Color& change, float amount) {
    return {start.r + change.r * amount, start.g + change.g * amount, start.b + change.b * amount,
            start.a + change.a * amount};
  }
  static float Distance(const Color& change) {
    return std::sqrt(change.r * change.r + change.g * change.g + change.b * change.b + change.a * change.a);
  }
  static Color Snap(const Color& value) { return value; }
  static Color Constrain(const Color& value, const Color&, AxisConstraint) { return value; }
};

// Rotations: the change is the rotation from start to end; a relative end is applied after the start.
template <>
struct TweenValue<glm::quat> {
  static glm::quat Sum(const glm::quat& a, const glm::quat& b) { return a * b; }
  static glm::quat Difference(const glm::quat& end, const glm::quat& start) {
    return glm::inverse(start) * end;
  }
  static glm::quat Along(const glm::quat& start, const glm::quat& change, float amount) {
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    const float whole = std::floor(amount);
    glm::quat result = start;
    for (int i = 0; i < static_cast<int>(whole); ++i) result = result * change;  // incremental loops
    return result * glm::slerp(identity, change, amount - whole);
  }
  static float Distance(const glm::quat& change) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(change.w))));
  }
  static glm::quat Snap(const glm::quat& value) { return value; }
  static glm::quat Constrain(const glm::quat& value, const glm::quat&, AxisConstraint) { return value; }
};

}  // namespace Engine::Tweening
