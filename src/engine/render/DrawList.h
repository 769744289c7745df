#pragma once
// The draw path: vertices, a list of triangles batched by material, and the calls that draw them.
//
// A DrawList collects triangles with their material, the texture they sample as "_MainTex" (instead of the
// material's own, for sprites and UI), an optional clip rectangle in target pixels and a stencil step.
// Consecutive additions that share all four go into one draw call. Submit sends the whole list in one vertex
// upload and draws it into the current target (the camera's while a camera renders, the screen in an overlay
// pass) with the given view-projection; every pass of each material is drawn. Lists keep their storage after
// Clear(), so a list refilled every frame allocates nothing once it has grown.
//
// Vertex positions are in world space (or in target pixels for overlays with a pixel projection). Main
// thread only; Submit throws InvalidOperationError when rendering is off.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Texture2D.h"

namespace Engine {

class Material;
class Mesh;
class Texture;

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 0.0f, -1.0f};
  glm::vec2 uv{0.0f};
  Color32 color{255, 255, 255, 255};
};

// How a command uses the target's stencil buffer (every target has 8 stencil bits, cleared to 0 with its
// depth). The UI's masks nest by level: a mask at `level` draws its shape where the stencil holds `level`
// and raises it to level + 1 there (Write), what it masks draws only where the stencil holds the level it
// sits at (Test), and once its contents are drawn it draws its shape again lowering level + 1 back to
// `level` (Restore), so what follows at its level is unaffected. Restore never shows; Write shows only
// with `showsColor`.
struct StencilStep {
  enum class Op : std::uint8_t { None, Test, Write, Restore };
  Op op = Op::None;
  std::uint8_t level = 0;
  bool showsColor = true;
  bool operator==(const StencilStep&) const = default;
};

class DrawList {
 public:
  struct Command {
    Material* material = nullptr;
    const Texture* texture = nullptr;
    bool clipped = false;
    RectInt clip;
    StencilStep stencil;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
  };

  // Indices are relative to `vertices`. A null material draws with the built-in "UI/Default" shader's
  // material.
  void Add(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices, Material* material,
           const Texture* texture = nullptr, const RectInt* clip = nullptr, StencilStep stencil = {});
  // Two triangles over four corners given counter-clockwise from the bottom left.
  void AddQuad(const Vertex (&corners)[4], Material* material, const Texture* texture = nullptr,
               const RectInt* clip = nullptr, StencilStep stencil = {});
  void Clear();
  bool empty() const { return m_commands.empty(); }

  const std::vector<Vertex>& vertices() const { return m_vertices; }
  const std::vector<std::uint32_t>& indices() const { return m_indices; }
  const std::vector<Command>& commands() const { return m_commands; }

 private:
  Command& CommandFor(Material* material, const Texture* texture, const RectInt* clip, StencilStep stencil);

  std::vector<Vertex> m_vertices;
  std::vector<std::uint32_t> m_indices;
  std::vector<Command> m_commands;
};

namespace Draw {
// Draws the list into the current target.
void Submit(const DrawList& list, const glm::mat4& viewProjection);
// Draws one sub-mesh (every pass of the material, or only `pass` when it is 0 or more).
void DrawMesh(const Mesh& mesh, int subMesh, const glm::mat4& objectToWorld, const Material& material,
              const glm::mat4& viewProjection, int pass = -1);
// A projection whose units are pixels of the current target, (0, 0) at its bottom-left corner.
glm::mat4 PixelProjection(int width, int height);
// The material of the built-in "UI/Default" shader that a null material stands for.
Material* DefaultMaterial();
}  // namespace Draw

}  // namespace Engine
