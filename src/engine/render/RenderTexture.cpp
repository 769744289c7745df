/*
 * Manages render textures, whose GPU storage is made lazily, and a pool that lends them out for
 * short use. framebuffer() calls CreateStorage on demand, and Release returns the object to its
 * state without storage, so the two can alternate freely. Each object enters the Live() list when
 * constructed and leaves it when destroyed, which lets ReleaseAllStorage reach them all. Pool
 * entries pass from GetTemporary to ReleaseTemporary and are finally destroyed by
 * CollectTemporaries.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "engine/Errors.h"
#include "engine/Time.h"

namespace Engine {

namespace {
std::vector<RenderTexture*>& Live() {
  static std::vector<RenderTexture*> textures;
  return textures;
}

// Holds a handle, not a pointer, so an entry whose texture was destroyed elsewhere can be
// recognised and dropped. releasedFrame has meaning only while inUse is false.
struct PoolEntry {
  Handle<RenderTexture> texture;
  bool inUse = false;
  int releasedFrame = 0;
};

std::vector<PoolEntry>& Pool() {
  static std::vector<PoolEntry> pool;
  return pool;
}

RenderTexture* g_active = nullptr;

// Default is resolved before it is stored or compared, so a request for Default matches a pooled
// ARGB32 texture.
RenderTextureFormat Resolved(RenderTextureFormat format) {
  return format == RenderTextureFormat::Default ? RenderTextureFormat::ARGB32 : format;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : Texture("RenderTexture", width, height), m_depthBits(depthBits), m_format(Resolved(format)) {
  SetWrapMode(TextureWrapMode::Clamp);
  Live().push_back(this);
}

RenderTexture::~RenderTexture() {
  Release();
  // Keeps active() from returning a destroyed texture; null means the screen.
  if (g_active == this) g_active = nullptr;
  auto& live = Live();
  live.erase(std::find(live.begin(), live.end(), this));
}

RenderTexture* RenderTexture::Create(int width, int height, int depthBits, RenderTextureFormat format) {
  if (width <= 0 || height <= 0)
    throw ArgumentError(fmt::format("a render texture of {}x{} pixels has no pixels", width, height));
  if (depthBits != 0 && depthBits != 16 && depthBits != 24 && depthBits != 32)
    throw ArgumentError(
        fmt::format("a render texture's depth buffer has 0, 16 or 24 bits, not {}", depthBits));
  return Object::Create<RenderTexture>(width, height, depthBits, format);
}

void RenderTexture::CreateStorage() {
  if (IsCreated()) return;
  RenderDetail::RequireContext("A render texture");
  m_framebuffer = RenderDetail::CreateFramebuffer(width(), height(), m_depthBits);
}

void RenderTexture::Release() {
  if (IsCreated() && RenderDetail::Context() != nullptr) RenderDetail::DestroyFramebuffer(m_framebuffer);
  // Without a context there is nothing to delete through GL, but the record is still emptied so
  // that IsCreated() turns false.
  m_framebuffer = RenderDetail::Framebuffer{};
}

void RenderTexture::DiscardContents() {
  if (!IsCreated() || RenderDetail::Context() == nullptr) return;
  auto& state = RenderDetail::Context()->state;
  const GLuint previous = state.framebuffer();
  state.BindFramebuffer(m_framebuffer.fbo);
  const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_STENCIL_ATTACHMENT};
  // With no depth bits the count is 1, so only the colour attachment is named.
  glInvalidateFramebuffer(GL_FRAMEBUFFER, m_depthBits > 0 ? 2 : 1, attachments);
  state.BindFramebuffer(previous);
}

const RenderDetail::Framebuffer& RenderTexture::framebuffer() {
  CreateStorage();
  return m_framebuffer;
}

RenderTexture* RenderTexture::active() {
  return g_active;
}

void RenderTexture::SetActive(RenderTexture* texture) {
  g_active = texture;
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBits, RenderTextureFormat format) {
  format = Resolved(format);
  auto& pool = Pool();
  for (PoolEntry& entry : pool) {
    RenderTexture* texture = entry.texture.Get();
    if (texture == nullptr || entry.inUse) continue;
    // The match is exact, so a request for 16 depth bits does not get a 24-bit texture. A reused
    // texture still holds what its last user drew.
    if (texture->width() == width && texture->height() == height && texture->depth() == depthBits &&
        texture->format() == format) {
      entry.inUse = true;
      return texture;
    }
  }
  RenderTexture* texture = Create(width, height, depthBits, format);
  texture->SetName("TempBuffer");
  pool.push_back(PoolEntry{texture, true, 0});
  return texture;
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
  for (PoolEntry& entry : Pool()) {
    // The null test matters because entries with a destroyed texture also give null. A texture
    // that is not on loan, or was already returned, is ignored.
    if (entry.inUse && entry.texture.Get() == texture && texture != nullptr) {
      entry.inUse = false;
      entry.releasedFrame = Time::frameCount();
      return;
    }
  }
}

void RenderTexture::CollectTemporaries() {
  auto& pool = Pool();
  const int now = Time::frameCount();
  for (PoolEntry& entry : pool) {
    RenderTexture* texture = entry.texture.Get();
    // A texture released in frame 100 survives frame 115 (a difference of 15) and is destroyed in
    // frame 116.
    if (texture != nullptr && !entry.inUse && now - entry.releasedFrame > kTemporaryFrames) {
      Object::DestroyImmediate(texture);
    }
  }
  // Entries are erased after the loop, since erasing inside it would upset the walk.
  std::erase_if(pool, [](const PoolEntry& entry) { return !entry.texture; });
}

int RenderTexture::TemporaryCount() {
  auto& pool = Pool();
  std::erase_if(pool, [](const PoolEntry& entry) { return !entry.texture; });
  return static_cast<int>(pool.size());
}

void RenderTexture::ReleaseAllStorage() {
  // The objects stay alive and make new storage when next used with a context.
  for (RenderTexture* texture : Live()) texture->Release();
}

}  // namespace Engine
