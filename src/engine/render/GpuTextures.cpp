/*
 * Maps engine textures to GL texture names, uploading pixels and applying sampler settings only
 * when their version numbers have changed. Resolve is the entry point for draws: null gives a
 * shared white texture, a RenderTexture gives its framebuffer's color texture, and a Texture2D
 * goes through Upload when its copy is absent or stale. Entries are indexed by object slot and
 * checked by generation, so a reused slot does not return the former object's texture.
 */
#include "engine/assets/Texture2D.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/detail/GpuContext.h"

namespace Engine::RenderDetail {

namespace {
GLint MinFilter(FilterMode mode) {
  return mode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
}
GLint Wrap(TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Repeat:
      return GL_REPEAT;
    case TextureWrapMode::Clamp:
      return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror:
      return GL_MIRRORED_REPEAT;
  }
  return GL_REPEAT;
}
}  // namespace

// Binds with plain glBindTexture on the active unit, outside the tracked state. One filter mode
// serves both minifying and magnifying, and no mipmaps are used.
void ApplySampler(GLuint texture, const Texture& source) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(source.filterMode()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, MinFilter(source.filterMode()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(source.wrapMode()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(source.wrapMode()));
}

void TextureCache::Init() {
  glGenTextures(1, &m_white);
  glBindTexture(GL_TEXTURE_2D, m_white);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter expects mipmaps; with only level 0 present the texture would be
  // incomplete and would not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void TextureCache::Release() {
  for (Entry& entry : m_entries) {
    if (entry.name != 0) glDeleteTextures(1, &entry.name);
  }
  m_entries.clear();
  if (m_white != 0) glDeleteTextures(1, &m_white);
  m_white = 0;
}

// Finds or makes the entry for the texture's slot, deleting a GL texture left by an earlier
// generation. The name can still be 0 on return: Upload creates it, and entries for render
// textures never get one.
TextureCache::Entry& TextureCache::EntryOf(const Texture& texture) {
  const ObjectId id = texture.Id();
  if (m_entries.size() <= id.slot) m_entries.resize(id.slot + 1);
  Entry& entry = m_entries[id.slot];
  if (entry.name != 0 && entry.generation != id.generation) {
    glDeleteTextures(1, &entry.name);
    entry = Entry{};
  }
  entry.generation = id.generation;
  return entry;
}

void TextureCache::Upload(const Texture2D& texture) {
  Entry& entry = EntryOf(texture);
  if (entry.name == 0) glGenTextures(1, &entry.name);
  GpuContext* context = Context();
  context->state.BindTexture(0, entry.name);
  // Rows are tightly packed. An RGB24 row 3 pixels wide has 9 bytes, but the default alignment of
  // 4 would make GL step 12; the default is put back after the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // With a null pointer glTexImage2D still allocates the storage but leaves its contents
  // undefined.
  const void* pixels = texture.GetRawTextureData().empty() ? nullptr : texture.GetRawTextureData().data();
  switch (texture.format()) {
    case TextureFormat::RGBA32:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels);
      break;
    case TextureFormat::RGB24:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, texture.width(), texture.height(), 0, GL_RGB, GL_UNSIGNED_BYTE,
                   pixels);
      break;
    case TextureFormat::Alpha8: {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, texture.width(), texture.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                   pixels);
      // Sampled as white with the stored alpha, as GetPixel reads it.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
      break;
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  entry.version = texture.appliedVersion();
  // Marks the sampler settings as not applied, so the next Resolve sets filter and wrap on the
  // texture.
  entry.sampler = 0xffffffffu;
}

GLuint TextureCache::Resolve(const Texture* texture) {
  if (texture == nullptr) return m_white;
  if (auto* target = dynamic_cast<const RenderTexture*>(texture)) {
    // This name belongs to the render texture. The entry serves only to remember the sampler
    // version, so its own name stays 0 and the cache does not delete the color texture.
    GLuint name = const_cast<RenderTexture*>(target)->framebuffer().color;
    Entry& entry = EntryOf(*texture);
    if (entry.sampler != texture->samplerVersion()) {
      ApplySampler(name, *texture);
      // ApplySampler changed a texture binding without the tracked state knowing.
      Context()->state.Reset();
      entry.sampler = texture->samplerVersion();
    }
    return name;
  }
  // Whatever is not a RenderTexture is taken to be a Texture2D without a check, so another texture
  // class needs its own branch above.
  const auto& cpu = static_cast<const Texture2D&>(*texture);
  Entry& entry = EntryOf(cpu);
  if (entry.name == 0 || entry.version != cpu.appliedVersion()) Upload(cpu);
  Entry& current = m_entries[cpu.Id().slot];
  if (current.sampler != texture->samplerVersion()) {
    Context()->state.BindTexture(0, current.name);
    ApplySampler(current.name, *texture);
    current.sampler = texture->samplerVersion();
  }
  return current.name;
}

void TextureCache::Sweep() {
  for (std::uint32_t slot = 0; slot < m_entries.size(); ++slot) {
    Entry& entry = m_entries[slot];
    // Tests the generation rather than the name because render texture entries have no name yet
    // must also be cleared.
    if (entry.generation == 0) continue;
    if (Object::Resolve(ObjectId{slot, entry.generation}) == nullptr) {
      if (entry.name != 0) glDeleteTextures(1, &entry.name);
      entry = Entry{};
    }
  }
}

}  // namespace Engine::RenderDetail
