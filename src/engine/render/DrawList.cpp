/*
 * Gathers triangles into shared vertex and index arrays, cut into commands that each cover one run
 * of indices, and issues the GL calls for such lists and for single meshes. Adding finds or opens
 * a command, then appends the data. Submitting uploads both arrays once and walks the commands in
 * order, setting clip, stencil and material before each draw. All state changes go through the
 * context's cached state, apart from the buffer bindings and uploads.
 */
#include "engine/render/DrawList.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/render/detail/GpuContext.h"

namespace Engine {

// Compares with the last command only, so triangles are drawn in the order they were added:
// materials A, B, A give three commands. The clip is copied, but material and texture are kept as
// pointers and must live until the list is submitted. The returned reference holds until the next
// command is pushed.
DrawList::Command& DrawList::CommandFor(Material* material, const Texture* texture, const RectInt* clip,
                                        StencilStep stencil) {
  if (!m_commands.empty()) {
    Command& last = m_commands.back();
    const bool sameClip = last.clipped == (clip != nullptr) && (clip == nullptr || last.clip == *clip);
    if (last.material == material && last.texture == texture && sameClip && last.stencil == stencil)
      return last;
  }
  Command command;
  command.material = material;
  command.texture = texture;
  command.stencil = stencil;
  command.clipped = clip != nullptr;
  if (clip != nullptr) command.clip = *clip;
  // Records where the new run starts, so the caller must append its indices after this call, not
  // before.
  command.firstIndex = static_cast<std::uint32_t>(m_indices.size());
  m_commands.push_back(command);
  return m_commands.back();
}

void DrawList::Add(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                   Material* material, const Texture* texture, const RectInt* clip, StencilStep stencil) {
  // Returning early avoids a command with no indices, so empty() stays true if nothing else was
  // added.
  if (indices.empty()) return;
  Command& command = CommandFor(material, texture, clip, stencil);
  const auto base = static_cast<std::uint32_t>(m_vertices.size());
  m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.end());
  // Shifts the indices to the vertices' place in the shared array: after 4 earlier vertices, 0, 1,
  // 2 become 4, 5, 6.
  for (std::uint32_t index : indices) m_indices.push_back(base + index);
  command.indexCount += static_cast<std::uint32_t>(indices.size());
}

void DrawList::AddQuad(const Vertex (&corners)[4], Material* material, const Texture* texture,
                       const RectInt* clip, StencilStep stencil) {
  static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  Add(corners, kQuad, material, texture, clip, stencil);
}

void DrawList::Clear() {
  m_vertices.clear();
  m_indices.clear();
  m_commands.clear();
}

namespace Draw {

void Submit(const DrawList& list, const glm::mat4& viewProjection) {
  using namespace RenderDetail;
  GpuContext& context = RequireContext("Drawing");
  // Checked after the context, so even an empty list throws when rendering is off.
  if (list.empty()) return;
  // The element buffer binding belongs to the vertex array, so this must come before the index
  // upload, which would otherwise go into another mesh's buffer. GL_ARRAY_BUFFER is not part of it
  // and is bound separately.
  context.state.BindVertexArray(context.streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, context.streamVbo);
  const std::size_t vertexBytes = list.vertices().size() * sizeof(Vertex);
  const std::size_t indexBytes = list.indices().size() * sizeof(std::uint32_t);
  // Orphaning the buffers each time keeps the driver from waiting for the previous draw.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), list.vertices().data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), list.indices().data(),
               GL_STREAM_DRAW);
  // The vertices are already in their final space, so no object transform applies.
  const glm::mat4 identity(1.0f);
  for (const DrawList::Command& command : list.commands()) {
    const Material* material = command.material != nullptr ? command.material : DefaultMaterial();
    const int passes = material->passCount();
    context.state.Scissor(command.clipped ? &command.clip : nullptr);
    context.state.Stencil(command.stencil);
    for (int pass = 0; pass < passes; ++pass) {
      if (!BindMaterialPass(*material, pass, command.texture, identity, viewProjection)) continue;
      context.state.BindVertexArray(context.streamVao);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.indexCount), GL_UNSIGNED_INT,
                     BufferOffset(command.firstIndex * sizeof(std::uint32_t)));
      ++context.drawCalls;
    }
  }
  // Left on, the last command's clip and masks would also limit later draws and clears.
  context.state.Scissor(nullptr);
  context.state.Stencil({});
}

void DrawMesh(const Mesh& mesh, int subMesh, const glm::mat4& objectToWorld, const Material& material,
              const glm::mat4& viewProjection, int pass) {
  using namespace RenderDetail;
  GpuContext& context = RequireContext("Drawing");
  // A sub-mesh index out of range or a mesh without vertices draws nothing and raises no error.
  if (subMesh < 0 || subMesh >= mesh.subMeshCount() || mesh.vertices().empty()) return;
  const MeshCache::Entry& entry = context.meshes.Resolve(mesh);
  const MeshCache::Range range = entry.subMeshes[static_cast<std::size_t>(subMesh)];
  if (range.count == 0) return;
  // A pass of 2 loops over 2 alone; -1 loops from 0 through the material's last pass.
  const int first = pass >= 0 ? pass : 0;
  const int last = pass >= 0 ? pass + 1 : material.passCount();
  for (int p = first; p < last; ++p) {
    if (!BindMaterialPass(material, p, nullptr, objectToWorld, viewProjection)) continue;
    context.state.BindVertexArray(entry.vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                   BufferOffset(range.first * sizeof(std::uint32_t)));
    ++context.drawCalls;
  }
}

glm::mat4 PixelProjection(int width, int height) {
  // The depth range -1 to 1 keeps vertices at z = 0 visible. With a width of 800, x = 400 lands at
  // clip 0 and x = 800 at clip 1.
  return glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
}

// Made on first use, and again whenever the handle no longer finds a live material.
Material* DefaultMaterial() {
  static Handle<Material> material;
  if (Material* live = material.Get()) return live;
  Material* made = Material::Create(Shader::Find("UI/Default"));
  material = made;
  return made;
}

}  // namespace Draw

}  // namespace Engine
