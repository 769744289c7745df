#pragma once
// A mutable two-component vector. Operations change the vector in place unless they return a value.
// Lengths, dot products and distances are computed in double precision and returned as float.
// Not synchronised: one thread per instance.
#include <string>

#include <glm/vec2.hpp>

namespace HarlGame {

class HlVector2 {
 public:
  float x = 0.0f;
  float y = 0.0f;

  HlVector2() = default;
  HlVector2(float _x, float _y) : x(_x), y(_y) {}

  HlVector2 Clone() const { return *this; }

  void SetZero() { Set(0.0f, 0.0f); }
  void Set(float _x, float _y) {
    x = _x;
    y = _y;
  }
  void Set(const glm::vec2& v) { Set(v.x, v.y); }

  // x² + y² at most 1e-7.
  bool IsZero() const;

  // A new vector on every call.
  static HlVector2 zero() { return HlVector2(0.0f, 0.0f); }
  static HlVector2 one() { return HlVector2(1.0f, 1.0f); }

  void Mut(float val) { Mut(val, val); }
  void Mut(float _x, float _y) {
    x *= _x;
    y *= _y;
  }
  void Mut(const glm::vec2& v) { Mut(v.x, v.y); }

  // No check for zero: a zero divisor gives infinities or NaN, as float division does.
  void Div(float val) { Div(val, val); }
  void Div(float _x, float _y) {
    x /= _x;
    y /= _y;
  }
  void Div(const glm::vec2& v) { Div(v.x, v.y); }

  void Add(float _x, float _y) {
    x += _x;
    y += _y;
  }
  void Add(const glm::vec2& v) { Add(v.x, v.y); }

  float magnitude() const;
  float sqrMagnitude() const;
  // Leaves a vector shorter than 1e-6 unchanged.
  void Normalize();

  static float Dot(const HlVector2& v1, const HlVector2& v2);
  static float Distance(const HlVector2& v1, const HlVector2& v2);

  // "(x, y)" with each component in its shortest round-trip decimal form, e.g. "(0.6, 0.8)".
  std::string ToString() const;
};

}  // namespace HarlGame
