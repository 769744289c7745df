#pragma once
// The geometry of one UI graphic: vertices (position in the element's own space, 32-bit colour, UV0) and
// triangles. A graphic fills it when its vertices are dirty; a derived component may rewrite it afterwards
// (move, recolour or drop vertices) before the canvas batches it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Color.h"

namespace Engine::UI {

// Red in the lowest byte: the bytes in memory are R, G, B, A, as the vertex layout reads them.
inline std::uint32_t PackColor(const Color& c) {
  auto byte = [](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

inline Color UnpackColor(std::uint32_t packed) {
  return Color::FromBytes(packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff, packed >> 24);
}

struct UIVertex {
  glm::vec3 position{0.0f};
  std::uint32_t color = 0xffffffffu;
  glm::vec2 uv0{0.0f};
  bool operator==(const UIVertex&) const = default;
};

struct UIMesh {
  std::vector<UIVertex> vertices;
  std::vector<std::uint32_t> indices;

  void Clear() {
    vertices.clear();
    indices.clear();
  }
  // Four corners in the order lower left, upper left, upper right, lower right: two triangles.
  void AddQuad(const UIVertex& lowerLeft, const UIVertex& upperLeft, const UIVertex& upperRight,
               const UIVertex& lowerRight) {
    const auto first = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(lowerLeft);
    vertices.push_back(upperLeft);
    vertices.push_back(upperRight);
    vertices.push_back(lowerRight);
    indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
  }
  // An axis-aligned quad from `min` to `max` with UVs from `uvMin` to `uvMax`.
  void AddRect(glm::vec2 min, glm::vec2 max, std::uint32_t color, glm::vec2 uvMin = glm::vec2(0.0f),
               glm::vec2 uvMax = glm::vec2(1.0f)) {
    AddQuad(
        {{min.x, min.y, 0.0f}, color, {uvMin.x, uvMin.y}}, {{min.x, max.y, 0.0f}, color, {uvMin.x, uvMax.y}},
        {{max.x, max.y, 0.0f}, color, {uvMax.x, uvMax.y}}, {{max.x, min.y, 0.0f}, color, {uvMax.x, uvMin.y}});
  }
  int QuadCount() const { return static_cast<int>(vertices.size() / 4); }
};

}  // namespace Engine::UI
