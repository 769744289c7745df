/*
 * Wraps the GL state in a cache that skips calls which would change nothing, and creates, destroys
 * and binds framebuffers. Each GlState method compares the request with the last value it sent and
 * calls GL only on a difference. The cache is right only while every change goes through it, so
 * code that binds or deletes objects directly must reset it afterwards. Functions that draw fetch
 * the context through RequireContext, while the cleanup paths accept that there is none.
 */
#include "engine/render/detail/GpuContext.h"

#include "engine/Application.h"
#include "engine/Errors.h"
#include "engine/render/RenderTexture.h"

namespace Engine::RenderDetail {

namespace {
GLenum ToGl(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::Zero:
      return GL_ZERO;
    case BlendFactor::One:
      return GL_ONE;
    case BlendFactor::SrcColor:
      return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
      return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstColor:
      return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor:
      return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha:
      return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

// Disabled has no GL comparison of its own and maps to GL_ALWAYS; ApplyPass turns the test off for
// it and does not send a function.
GLenum ToGl(CompareFunction compare) {
  switch (compare) {
    case CompareFunction::Never:
      return GL_NEVER;
    case CompareFunction::Less:
      return GL_LESS;
    case CompareFunction::Equal:
      return GL_EQUAL;
    case CompareFunction::LEqual:
      return GL_LEQUAL;
    case CompareFunction::Greater:
      return GL_GREATER;
    case CompareFunction::NotEqual:
      return GL_NOTEQUAL;
    case CompareFunction::GEqual:
      return GL_GEQUAL;
    case CompareFunction::Always:
    case CompareFunction::Disabled:
      return GL_ALWAYS;
  }
  return GL_LEQUAL;
}
}  // namespace

// Makes no GL call: only the remembered values are replaced, and GL's own state stays as it is.
void GlState::Reset() {
  *this = GlState{};
}

void GlState::UseProgram(GLuint program) {
  if (program == m_program) return;
  glUseProgram(program);
  m_program = program;
}

void GlState::ApplyPass(const ShaderPass& pass) {
  const int blend = pass.blend ? 1 : 0;
  if (blend != m_blend) {
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    m_blend = blend;
  }
  // Factors are sent only while blending is on. The remembered pair survives passes without
  // blending, so returning to the same factors costs just the glEnable.
  if (blend && (pass.blendSrc != m_src || pass.blendDst != m_dst)) {
    glBlendFunc(ToGl(pass.blendSrc), ToGl(pass.blendDst));
    m_src = pass.blendSrc;
    m_dst = pass.blendDst;
  }
  // GL writes no depth while the depth test is off, so a pass with Disabled leaves depth untouched
  // even with zWrite on. A pass that should write without comparing needs Always.
  const int depthTest = pass.zTest == CompareFunction::Disabled ? 0 : 1;
  if (depthTest != m_depthTest) {
    depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    m_depthTest = depthTest;
  }
  if (depthTest && pass.zTest != m_zTest) {
    glDepthFunc(ToGl(pass.zTest));
    m_zTest = pass.zTest;
  }
  const int zWrite = pass.zWrite ? 1 : 0;
  if (zWrite != m_zWrite) {
    // This mask also limits glClear, so clearing depth needs it switched on.
    glDepthMask(zWrite ? GL_TRUE : GL_FALSE);
    m_zWrite = zWrite;
  }
  const int cull = pass.cull == CullMode::Off ? 0 : 1;
  if (cull != m_cull) {
    cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    m_cull = cull;
  }
  if (cull && pass.cull != m_cullMode) {
    glCullFace(pass.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    m_cullMode = pass.cull;
  }
}

// `unit` must be a valid index into m_textures. On a cache hit the active unit is left alone, so
// callers must not assume that `unit` is active afterwards.
void GlState::BindTexture(int unit, GLuint texture) {
  if (m_textures[unit] == texture) return;
  if (m_activeUnit != unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    m_activeUnit = unit;
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  m_textures[unit] = texture;
}

void GlState::BindFramebuffer(GLuint framebuffer) {
  if (framebuffer == m_framebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  m_framebuffer = framebuffer;
}

void GlState::Viewport(int x, int y, int width, int height) {
  if (m_viewport[0] == x && m_viewport[1] == y && m_viewport[2] == width && m_viewport[3] == height) return;
  glViewport(x, y, width, height);
  m_viewport[0] = x, m_viewport[1] = y, m_viewport[2] = width, m_viewport[3] = height;
}

// Null turns the test off but keeps the remembered rectangle, so turning it on again with the same
// one sends no glScissor.
void GlState::Scissor(const RectInt* rect) {
  const int on = rect != nullptr ? 1 : 0;
  if (on != m_scissorOn) {
    on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    m_scissorOn = on;
  }
  if (on && !(*rect == m_scissor)) {
    glScissor(rect->x, rect->y, rect->width, rect->height);
    m_scissor = *rect;
  }
}

// Nested masks count upwards: a mask at level 0 raises 0 to 1 in its shape, one inside it at level
// 1 raises 1 to 2, and restoring runs the other way, 2 to 1 and then 1 to 0. Contents are tested
// against the level they sit at.
void GlState::Stencil(const StencilStep& step) {
  if (m_stencilKnown && step == m_stencil) return;
  m_stencilKnown = true;
  m_stencil = step;
  using Op = StencilStep::Op;
  const GLint level = step.level;
  switch (step.op) {
    case Op::None:
      glDisable(GL_STENCIL_TEST);
      // The write mask also applies to glClear, so it is opened fully here; after a Test step a
      // stencil clear would otherwise change nothing.
      glStencilMask(0xff);
      break;
    case Op::Test:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, level, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      // Masked contents only read the stencil, so they cannot disturb the shape that later
      // contents are tested against.
      glStencilMask(0x00);
      break;
    case Op::Write:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, level, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glStencilMask(0xff);
      break;
    case Op::Restore:
      glEnable(GL_STENCIL_TEST);
      // The mask's own Write left level + 1 in its shape, so that is the value to match before
      // lowering it.
      glStencilFunc(GL_EQUAL, level + 1, 0xff);
      glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
      glStencilMask(0xff);
      break;
  }
  // Restore hides colour whatever showsColor says, since its shape has already been drawn once.
  const GLboolean color = step.op != Op::Restore && step.showsColor ? GL_TRUE : GL_FALSE;
  glColorMask(color, color, color, color);
}

void GlState::BindVertexArray(GLuint vao) {
  if (vao == m_vao) return;
  glBindVertexArray(vao);
  m_vao = vao;
}

// Builds a colour texture plus a renderbuffer that has stencil bits in either case, because UI
// masks need them. `depthBits` only decides whether depth comes along: 16 and 24 both give the
// 24-bit format, 0 gives stencil alone. The new framebuffer stays bound in GL, so callers must
// bind their target before drawing.
Framebuffer CreateFramebuffer(int width, int height, int depthBits) {
  Framebuffer framebuffer;
  framebuffer.width = width;
  framebuffer.height = height;
  glGenTextures(1, &framebuffer.color);
  glBindTexture(GL_TEXTURE_2D, framebuffer.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has no mipmaps, and GL's default minifying filter would need them for sampling to
  // work.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps filters that sample past the border, such as the blur, from picking up the
  // opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &framebuffer.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, framebuffer.color, 0);
  glGenRenderbuffers(1, &framebuffer.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, framebuffer.depth);
  const bool withDepth = depthBits > 0;
  glRenderbufferStorage(GL_RENDERBUFFER, withDepth ? GL_DEPTH24_STENCIL8 : GL_STENCIL_INDEX8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, withDepth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_STENCIL_ATTACHMENT,
                            GL_RENDERBUFFER, framebuffer.depth);
  if (GpuContext* context = Context()) {
    // The raw binds above went around the cache.
    context->state.Reset();
  }
  return framebuffer;
}

// Zero names are skipped and the struct is cleared at the end, so a second call deletes nothing.
void DestroyFramebuffer(Framebuffer& framebuffer) {
  if (framebuffer.fbo != 0) glDeleteFramebuffers(1, &framebuffer.fbo);
  if (framebuffer.color != 0) glDeleteTextures(1, &framebuffer.color);
  if (framebuffer.depth != 0) glDeleteRenderbuffers(1, &framebuffer.depth);
  // GL unbinds deleted objects and may reuse their names, so a remembered name could make the
  // cache skip a bind that is needed.
  if (GpuContext* context = Context()) context->state.Reset();
  framebuffer = Framebuffer{};
}

// The dereference relies on RequireRendering throwing when rendering is off; `operation` is passed
// on to it.
GpuContext& RequireContext(const char* operation) {
  GraphicsDevice::RequireRendering(operation);
  return *Context();
}

// Null selects the screen. The viewport is set to the whole target, so a smaller camera rectangle
// has to be applied after this call.
void BindTarget(RenderTexture* target) {
  GpuContext& context = RequireContext("Drawing");
  const Framebuffer& framebuffer = target != nullptr ? target->framebuffer() : context.screen;
  context.state.BindFramebuffer(framebuffer.fbo);
  context.state.Viewport(0, 0, framebuffer.width, framebuffer.height);
}

// Does nothing without a context.
void SweepCaches() {
  if (GpuContext* context = Context()) {
    context->textures.Sweep();
    context->meshes.Sweep();
    context->programs.Sweep();
  }
}

}  // namespace Engine::RenderDetail
