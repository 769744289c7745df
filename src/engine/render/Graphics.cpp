/*
 * Draws a full-target quad through a material's passes. Blit binds the target, builds four corners
 * already in clip space, then for each pass binds the material with identity matrices and streams
 * the quad through the context's shared buffers. The source travels as the main texture argument,
 * so the material itself is not modified.
 */
#include "engine/render/Graphics.h"

#include "engine/assets/Material.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/detail/GpuContext.h"

namespace Engine {

namespace {
// The handle yields null once the material has been destroyed, and the next call then makes a new
// one.
Material* CopyMaterial() {
  static Handle<Material> material;
  if (Material* live = material.Get()) return live;
  Material* made = Material::Create(Shader::Find("Hidden/BlitCopy"));
  material = made;
  return made;
}
}  // namespace

void Graphics::Blit(const Texture* source, RenderTexture* destination, const Material* material, int pass) {
  RenderDetail::GpuContext& context = RenderDetail::RequireContext("Graphics.Blit");
  if (material == nullptr) material = CopyMaterial();
  RenderDetail::BindTarget(destination);
  context.state.Scissor(nullptr);
  // Kept between calls and cleared each time, which is one reason Blit must stay on one thread.
  static DrawList quad;
  quad.Clear();
  Vertex corners[4];
  corners[0].position = {-1, -1, 0}, corners[0].uv = {0, 0};
  corners[1].position = {1, -1, 0}, corners[1].uv = {1, 0};
  corners[2].position = {1, 1, 0}, corners[2].uv = {1, 1};
  corners[3].position = {-1, 1, 0}, corners[3].uv = {0, 1};
  static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  quad.Add(corners, kQuad, const_cast<Material*>(material), source);
  // Pass 2 gives the range [2, 3); -1 gives [0, passCount). An out-of-range pass is refused by
  // BindMaterialPass and draws nothing.
  const int first = pass >= 0 ? pass : 0;
  const int last = pass >= 0 ? pass + 1 : material->passCount();
  for (int p = first; p < last; ++p) {
    if (!RenderDetail::BindMaterialPass(*material, p, source, glm::mat4(1.0f), glm::mat4(1.0f))) continue;
    context.state.BindVertexArray(context.streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, context.streamVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad.vertices().size() * sizeof(Vertex)),
                 quad.vertices().data(), GL_STREAM_DRAW);
    // Goes to streamIbo, whose binding was stored in streamVao when the device started.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(quad.indices().size() * sizeof(std::uint32_t)),
                 quad.indices().data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    ++context.drawCalls;
  }
}

}  // namespace Engine
