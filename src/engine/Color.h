/*
 * A plain colour value, opaque black by default, that can be made from bytes or blended; the
 * components themselves are not clamped.
 */
#pragma once
// An RGBA colour with float components in 0..1.
#include <algorithm>
#include <cstdint>

namespace Engine {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // Dividing by 255 maps 0 to 0 and 255 to 1, so 51 becomes 0.2.
  static constexpr Color FromBytes(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8, std::uint8_t a8 = 255) {
    return {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f};
  }
  static Color Lerp(const Color& from, const Color& to, float t) {
    // A t outside 0..1 yields an end colour instead of overshooting.
    t = std::clamp(t, 0.0f, 1.0f);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
  }
  bool operator==(const Color&) const = default;
};

}  // namespace Engine
