#pragma once
// The renderer's private GPU state: the context, the screen target, the GL state cache and the caches of
// GPU copies of engine objects (textures, meshes, compiled passes). Only the render folder includes this.
//
// Caches are indexed by the engine object's slot and remember its generation, so a copy whose object died
// (or whose slot was reused) is found and released by Sweep() without any hook in the object itself. They
// grow to the largest slot seen and then allocate nothing in steady frames.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Object.h"
#include "engine/assets/ShaderSource.h"
#include "engine/assets/Texture.h"
#include "engine/render/DrawList.h"
#include "engine/render/Gl.h"
#include "engine/render/GraphicsDevice.h"

namespace Engine {
class Material;
class Mesh;
class RenderTexture;
class Shader;
class Texture2D;
}  // namespace Engine

namespace Engine::RenderDetail {

// Fixed attribute locations, bound before every link.
enum AttributeLocation : GLuint { kPosition = 0, kNormal = 1, kUV = 2, kColor = 3 };

class GlState {
 public:
  void Reset();
  void UseProgram(GLuint program);
  void ApplyPass(const ShaderPass& pass);
  void BindTexture(int unit, GLuint texture);
  void BindFramebuffer(GLuint framebuffer);
  void Viewport(int x, int y, int width, int height);
  // Null turns scissoring off.
  void Scissor(const RectInt* rect);
  // Op::None turns the stencil test off and lets clears and draws write every stencil bit and colour.
  void Stencil(const StencilStep& step);
  void BindVertexArray(GLuint vao);
  GLuint framebuffer() const { return m_framebuffer; }

 private:
  GLuint m_program = 0;
  int m_blend = -1;
  BlendFactor m_src = BlendFactor::One, m_dst = BlendFactor::Zero;
  CompareFunction m_zTest = CompareFunction::Always;
  int m_depthTest = -1;
  int m_zWrite = -1;
  int m_cull = -1;
  CullMode m_cullMode = CullMode::Off;
  GLuint m_textures[16] = {};
  int m_activeUnit = -1;
  GLuint m_framebuffer = 0xffffffffu;
  int m_viewport[4] = {-1, -1, -1, -1};
  int m_scissorOn = -1;
  RectInt m_scissor{-1, -1, -1, -1};
  bool m_stencilKnown = false;
  StencilStep m_stencil;
  GLuint m_vao = 0xffffffffu;
};

struct Framebuffer {
  GLuint fbo = 0;
  GLuint color = 0;  // a texture
  GLuint depth = 0;  // a renderbuffer: depth and 8 stencil bits, or stencil alone for depthBits 0
  int width = 0;
  int height = 0;
};
// Every framebuffer has 8 stencil bits: with a 24-bit depth buffer for depthBits 16 or 24 (depth and
// stencil must share one image), alone for 0.
Framebuffer CreateFramebuffer(int width, int height, int depthBits);
void DestroyFramebuffer(Framebuffer& framebuffer);

class TextureCache {
 public:
  void Init();
  void Release();
  // The GL texture to sample for an engine texture (uploading a Texture2D whose pixels it has not seen);
  // the white texture for null.
  GLuint Resolve(const Texture* texture);
  void Upload(const Texture2D& texture);
  void Sweep();
  GLuint white() const { return m_white; }

 private:
  struct Entry {
    std::uint32_t generation = 0;
    GLuint name = 0;
    std::uint32_t version = 0;
    std::uint32_t sampler = 0xffffffffu;
  };
  Entry& EntryOf(const Texture& texture);
  std::vector<Entry> m_entries;
  GLuint m_white = 0;
};

void ApplySampler(GLuint texture, const Texture& source);

class MeshCache {
 public:
  struct Range {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  struct Entry {
    std::uint32_t generation = 0;
    std::uint32_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<Range> subMeshes;
  };
  // The uploaded copy of the mesh, refreshed when the mesh changed.
  const Entry& Resolve(const Mesh& mesh);
  void Release();
  void Sweep();

 private:
  std::vector<Entry> m_entries;
  std::vector<Vertex> m_scratch;
};

// Sets up a VAO for the Vertex layout over the bound array buffer.
void DescribeVertexLayout();

struct UniformSlot {
  GLint location = -1;
  GLenum type = 0;
  int propertyId = -1;
  int unit = -1;     // samplers
  int texelOf = -1;  // X_TexelSize: the property id of sampler X
};

struct Program {
  GLuint name = 0;
  bool failed = false;
  GLint objectToWorld = -1;
  GLint matrixVP = -1;
  std::vector<UniformSlot> uniforms;
};

class ProgramCache {
 public:
  // The compiled pass, or null when it does not compile (reported once on the console).
  const Program* Resolve(const Shader& shader, int pass);
  void Release();
  void Sweep();

 private:
  struct Entry {
    std::uint32_t generation = 0;
    std::vector<Program> passes;
  };
  std::vector<Entry> m_entries;
};

struct GpuContext {
  RenderMode mode = RenderMode::None;
  void* eglDisplay = nullptr;
  void* eglContext = nullptr;
  void* window = nullptr;     // SDL_Window
  void* glContext = nullptr;  // SDL_GLContext
  Framebuffer screen;
  GlState state;
  TextureCache textures;
  MeshCache meshes;
  ProgramCache programs;
  GLuint streamVao = 0, streamVbo = 0, streamIbo = 0;
  std::size_t streamVboSize = 0, streamIboSize = 0;
  int drawCalls = 0;
};

// Null while rendering is off.
GpuContext* Context();
GpuContext& RequireContext(const char* operation);

// Binds a render texture's framebuffer (the screen for null) and sets the viewport to all of it.
void BindTarget(RenderTexture* target);

// Uses the pass of the material with its values, the globals and the two matrices. False when there is
// nothing to draw with (no shader, no such pass, a pass that does not compile).
bool BindMaterialPass(const Material& material, int pass, const Texture* mainTexture,
                      const glm::mat4& objectToWorld, const glm::mat4& viewProjection);

// Glues the device's caches together once per drawn frame: releases copies of dead objects.
void SweepCaches();

}  // namespace Engine::RenderDetail
