#pragma once
// Frame-rate independent damping. A damping time d covers 99 % of a gap in d seconds whatever the frame
// rate: the fraction kept after dt seconds is exp(-dt * ln(100) / d), so two steps of dt/2 keep exactly
// what one step of dt keeps. A damping of 0 (or less) closes the gap at once; a step of no time moves
// nothing.
#include <cmath>

#include <glm/glm.hpp>

namespace Engine {

inline float DampedFraction(float dampingTime, float deltaTime) {
  if (deltaTime <= 0.0f) return 0.0f;
  if (dampingTime <= 0.0f) return 1.0f;
  constexpr float kLn100 = 4.60517019f;
  return 1.0f - std::exp(-deltaTime * kLn100 / dampingTime);
}

// The part of `gap` to cover in this step.
inline float Damp(float gap, float dampingTime, float deltaTime) {
  return gap * DampedFraction(dampingTime, deltaTime);
}

inline glm::vec3 Damp(const glm::vec3& gap, const glm::vec3& dampingTimes, float deltaTime) {
  return {Damp(gap.x, dampingTimes.x, deltaTime), Damp(gap.y, dampingTimes.y, deltaTime),
          Damp(gap.z, dampingTimes.z, deltaTime)};
}

}  // namespace Engine
