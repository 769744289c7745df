#pragma once
// A rectangle in floats: x, y of its lower left corner, its width and height.
#include <algorithm>

#include <glm/vec2.hpp>

namespace Engine {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  static Rect MinMax(glm::vec2 min, glm::vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
  glm::vec2 min() const { return {x, y}; }
  glm::vec2 max() const { return {x + width, y + height}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(glm::vec2 point) const {
    return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
  }
  bool Overlaps(const Rect& other) const {
    return other.x < x + width && x < other.x + other.width && other.y < y + height &&
           y < other.y + other.height;
  }
  // The common part; width or height zero when they do not meet.
  Rect Intersect(const Rect& other) const {
    const glm::vec2 lo(std::max(x, other.x), std::max(y, other.y));
    const glm::vec2 hi(std::min(x + width, other.x + other.width),
                       std::min(y + height, other.y + other.height));
    return MinMax(lo, glm::vec2(std::max(lo.x, hi.x), std::max(lo.y, hi.y)));
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace Engine
