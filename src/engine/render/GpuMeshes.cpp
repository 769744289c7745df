/*
 * Keeps GPU copies of meshes in a table indexed by object slot, and makes or refreshes a copy when
 * a draw asks for it. Resolve compares the stored generation and version with the mesh: a new
 * generation gets new GL objects, a new version only new buffer contents. Sweep frees copies whose
 * mesh no longer exists and Release frees them all; both need the GL context to be current.
 */
#include <cstddef>

#include "engine/assets/Mesh.h"
#include "engine/render/detail/GpuContext.h"

namespace Engine::RenderDetail {

// Records the layout into whichever vertex array and GL_ARRAY_BUFFER are bound, so both must be
// bound before the call. Color bytes are normalized: 255 reaches the shader as 1.0.
void DescribeVertexLayout() {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(Vertex, position)));
  glEnableVertexAttribArray(kNormal);
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(kUV);
  glVertexAttribPointer(kUV, 2, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(kColor);
  glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, BufferOffset(offsetof(Vertex, color)));
}

// The returned reference points into m_entries and can dangle once a later call grows the table,
// so use it before resolving another mesh.
const MeshCache::Entry& MeshCache::Resolve(const Mesh& mesh) {
  const ObjectId id = mesh.Id();
  if (m_entries.size() <= id.slot) m_entries.resize(id.slot + 1);
  Entry& entry = m_entries[id.slot];
  if (entry.vao != 0 && entry.generation == id.generation && entry.version == mesh.version()) return entry;

  GpuContext& context = *Context();
  if (entry.vao == 0 || entry.generation != id.generation) {
    if (entry.vao != 0) {
      glDeleteVertexArrays(1, &entry.vao);
      glDeleteBuffers(1, &entry.vbo);
      glDeleteBuffers(1, &entry.ibo);
    }
    entry = Entry{};
    glGenVertexArrays(1, &entry.vao);
    glGenBuffers(1, &entry.vbo);
    glGenBuffers(1, &entry.ibo);
    context.state.BindVertexArray(entry.vao);
    glBindBuffer(GL_ARRAY_BUFFER, entry.vbo);
    // The element buffer binding is stored in the bound vertex array, which is why the upload
    // below rebinds only GL_ARRAY_BUFFER.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.ibo);
    DescribeVertexLayout();
  }
  entry.generation = id.generation;
  entry.version = mesh.version();

  const auto& positions = mesh.vertices();
  m_scratch.resize(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    Vertex& v = m_scratch[i];
    v.position = positions[i];
    // An empty attribute list gets a default; a non-empty one is indexed like positions and must
    // be at least as long.
    v.normal = mesh.normals().empty() ? glm::vec3(0.0f, 0.0f, -1.0f) : mesh.normals()[i];
    v.uv = mesh.uv().empty() ? glm::vec2(0.0f) : mesh.uv()[i];
    v.color = mesh.colors().empty() ? Color32{255, 255, 255, 255} : ToColor32(mesh.colors()[i]);
  }
  std::vector<std::uint32_t> indices;
  entry.subMeshes.clear();
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    const auto& list = mesh.GetTriangles(s);
    // Start and count within the joined index list: submeshes of 6 and 3 indices give {0, 6} and
    // {6, 3}.
    entry.subMeshes.push_back(
        Range{static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(list.size())});
    indices.insert(indices.end(), list.begin(), list.end());
  }
  context.state.BindVertexArray(entry.vao);
  glBindBuffer(GL_ARRAY_BUFFER, entry.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_scratch.size() * sizeof(Vertex)), m_scratch.data(),
               GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  return entry;
}

void MeshCache::Release() {
  for (Entry& entry : m_entries) {
    if (entry.vao == 0) continue;
    glDeleteVertexArrays(1, &entry.vao);
    glDeleteBuffers(1, &entry.vbo);
    glDeleteBuffers(1, &entry.ibo);
  }
  m_entries.clear();
}

void MeshCache::Sweep() {
  for (std::uint32_t slot = 0; slot < m_entries.size(); ++slot) {
    Entry& entry = m_entries[slot];
    if (entry.vao == 0 || Object::Resolve(ObjectId{slot, entry.generation}) != nullptr) continue;
    glDeleteVertexArrays(1, &entry.vao);
    glDeleteBuffers(1, &entry.vbo);
    glDeleteBuffers(1, &entry.ibo);
    entry = Entry{};
  }
}

}  // namespace Engine::RenderDetail
