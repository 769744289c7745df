#pragma once
// What a canvas draws: the meshes of its graphics in hierarchy order, transformed to world space and
// appended to one vertex and index buffer, with a command list that splits the buffer where the texture,
// the clip rectangle or the stencil state changes. Rebuilt only when a graphic's mesh, place, clip or
// order changed since the last frame. Main thread only.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Rect.h"
#include "engine/ui/UIMesh.h"

namespace Engine {
class Material;
class Texture;
}  // namespace Engine

namespace Engine::UI {

class Graphic;

struct UIDrawCommand {
  Handle<Texture> texture;    // null: white
  Handle<Material> material;  // null: the built-in UI material
  bool clipped = false;
  Rect clip;                     // in world space, when clipped
  int stencilLevel = 0;          // the number of stencil masks the graphic is inside
  bool writesStencil = false;    // the graphic of a stencil mask
  bool restoresStencil = false;  // the mask's graphic again, after its contents, undoing its write
  bool visible = true;           // false for a mask graphic that only writes the stencil
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  std::uint32_t firstVertex = 0;  // the command's vertices are [firstVertex, firstVertex + vertexCount)
  std::uint32_t vertexCount = 0;
};

// One graphic's place in its canvas in the last layout step. A stencil mask's graphic has a second entry
// after its contents, which restores the stencil (and is no place for pointer events).
struct UIDrawEntry {
  Handle<Graphic> graphic;
  Handle<Texture> texture;
  Handle<Material> material;
  glm::mat4 toWorld{1.0f};
  std::uint64_t meshVersion = 0;
  bool clipped = false;
  Rect clip;
  int stencilLevel = 0;
  bool writesStencil = false;
  bool restoresStencil = false;
  bool visible = true;
  Color tint = Color::White();  // the canvas renderer's colour
  bool operator==(const UIDrawEntry&) const = default;
};

struct CanvasBatch {
  std::vector<UIVertex> vertices;  // world space
  std::vector<std::uint32_t> indices;
  std::vector<UIDrawCommand> commands;
  std::uint64_t version = 0;  // bumped by every rebuild
};

}  // namespace Engine::UI
