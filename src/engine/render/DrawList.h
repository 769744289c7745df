#pragma once
// The draw path: vertices, a list of triangles batched by material, and the calls that draw them.
//
// A DrawList collects triangles with their material, the texture they sample as "_MainTex" (instead of the
// material's own, for sprites and UI) and an optional clip rectangle in target pixels. Consecutive additions
// that share all three go into one draw call. Submit sends the whole list in one vertex upload and draws
// it into the current target (the camera's while a camera renders, the screen in an overlay pass) with the
// given view-projection; every pass of each material is drawn. Lists keep their storage after Clear(), so
// a list refilled every frame allocates nothing once it has grown.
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

class DrawList {
 public:
  struct Command {
    Material* material = nullptr;
    const Texture* texture = nullptr;
    bool clipped = false;
    RectInt clip;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
  };

  // Indices are relative to `vertices`. A null material draws with the built-in "UI/Default" shader's
  // material.
  void Add(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices, Material* material,
           const Texture* texture = nullptr, const RectInt* clip = nullptr);
  // Two triangles over four corners given counter-clockwise from the bottom left.
  void AddQuad(const Vertex (&corners)[4], Material* material, const Texture* texture = nullptr,
               const RectInt* clip = nullptr);
  void Clear();
  bool empty() const { return m_commands.empty(); }

  const std::vector<Vertex>& vertices() const { return m_vertices; }
  const std::vector<std::uint32_t>& indices() const { return m_indices; }
  const std::vector<Command>& commands() const { return m_commands; }

 private:
  Command& CommandFor(Material* material, const Texture* texture, const RectInt* clip);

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
