/*
 * Computes lengths and products through double intermediates, narrowing only the final result to
 * float.
 */
#include "core/HlVector2.h"

#include <cmath>

#include <fmt/format.h>

namespace HarlGame {

namespace {
double SquaredLength(double dx, double dy) {
  return dx * dx + dy * dy;
}
}  // namespace

// Compares the squared length, which needs no root. The limit equals a length of about 3.2e-4, so
// (0.0003, 0) counts as zero although Normalize still scales it.
bool HlVector2::IsZero() const {
  return SquaredLength(x, y) <= 1e-7;
}

float HlVector2::magnitude() const {
  return static_cast<float>(std::sqrt(SquaredLength(x, y)));
}

float HlVector2::sqrMagnitude() const {
  return static_cast<float>(SquaredLength(x, y));
}

void HlVector2::Normalize() {
  const float length = magnitude();
  // Avoids dividing by zero or a tiny length; (3, 4) has length 5 and becomes (0.6, 0.8).
  if (static_cast<double>(length) < 1e-6) return;
  x /= length;
  y /= length;
}

float HlVector2::Dot(const HlVector2& v1, const HlVector2& v2) {
  return static_cast<float>(static_cast<double>(v1.x) * v2.x + static_cast<double>(v1.y) * v2.y);
}

float HlVector2::Distance(const HlVector2& v1, const HlVector2& v2) {
  return static_cast<float>(
      std::sqrt(SquaredLength(static_cast<double>(v1.x) - v2.x, static_cast<double>(v1.y) - v2.y)));
}

std::string HlVector2::ToString() const {
  return fmt::format("({}, {})", x, y);
}

}  // namespace HarlGame
