/*
 * Packs glyph bitmaps into one pixel buffer and hands out their texture coordinates. On a miss,
 * Get has the face render the glyph, asks Place for a spot and copies the pixels in; texture()
 * uploads the buffer when it has changed. Two counters link the steps: m_version says that older
 * coordinates no longer hold, m_pixelVersion that the uploaded texture is behind.
 */
#include "engine/ui/GlyphAtlas.h"

namespace Engine::UI {

namespace {
constexpr int kPadding = 1;  // empty texels between glyphs, so filtering never bleeds a neighbour in
}

GlyphAtlas& GlyphAtlas::Shared() {
  // The height can double twice, to 2048 and 4096, before the atlas has to start over.
  static GlyphAtlas atlas(1024, 1024, 4096);
  return atlas;
}

GlyphAtlas::GlyphAtlas(int width, int height, int maxHeight)
    : m_width(width), m_height(height), m_maxHeight(maxHeight), m_pixels(std::size_t(width) * height, 0) {}

Texture2D* GlyphAtlas::texture() {
  Texture2D* texture = m_texture.Get();
  if (texture == nullptr || texture->width() != m_width || texture->height() != m_height) {
    if (texture != nullptr) Object::DestroyImmediate(texture);
    texture = Object::Create<Texture2D>("GlyphAtlas", m_width, m_height, TextureFormat::Alpha8);
    m_texture = Handle<Texture2D>(texture);
    // Pixel versions start at 1, so 0 matches none and forces an upload into the new texture.
    m_texturePixels = 0;
  }
  if (m_texturePixels != m_pixelVersion) {
    texture->LoadRawTextureData(m_pixels);
    texture->Apply();
    m_texturePixels = m_pixelVersion;
  }
  return texture;
}

void GlyphAtlas::Clear() {
  std::fill(m_pixels.begin(), m_pixels.end(), 0);
  m_shelves.clear();
  m_glyphs.clear();
  ++m_version;
  ++m_pixelVersion;
}

// Takes the first shelf that is tall enough and has room. In an empty atlas a 10x12 glyph lands at
// (1, 1) and its shelf continues at x = 12; an 8x9 glyph then goes to (12, 1) and moves that to
// 21.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  for (Shelf& shelf : m_shelves) {
    if (h <= shelf.height && shelf.x + w + kPadding <= m_width) {
      x = shelf.x;
      y = shelf.y;
      shelf.x += w + kPadding;
      return true;
    }
  }
  // A new shelf above the last; the first starts one texel up, leaving texel (0, 0) empty.
  const int top = m_shelves.empty() ? kPadding : m_shelves.back().y + m_shelves.back().height + kPadding;
  if (top + h > m_height || w + kPadding > m_width) return false;
  m_shelves.push_back({top, h, kPadding + w + kPadding});
  x = kPadding;
  y = top;
  return true;
}

const AtlasGlyph& GlyphAtlas::Get(const FontFace& face, std::uint32_t glyph, int pixelSize, bool bold) {
  const Key key{face.id(), glyph, pixelSize, bold};
  if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second;

  const GlyphImage image = face.Render(glyph, pixelSize, bold);
  ++m_rasterised;
  AtlasGlyph entry{image.metrics, glm::vec2(0.0f), glm::vec2(0.0f)};
  const int w = image.metrics.width;
  const int h = image.metrics.height;
  // A glyph without a bitmap, such as a space, skips packing but is still cached with its advance.
  if (w > 0 && h > 0) {
    int x = 0;
    int y = 0;
    while (!Place(w, h, x, y)) {
      if (m_height < m_maxHeight) {
        m_height *= 2;
        m_pixels.assign(std::size_t(m_width) * m_height, 0);
      } else if (m_glyphs.empty()) {
        return m_glyphs.emplace(key, entry).first->second;  // larger than the whole atlas: drawn as nothing
      }
      // Growth drops the placed glyphs too: their pixels are gone and their coordinates were
      // fractions of the old height. Each is rasterised again when next asked for.
      m_shelves.clear();
      m_glyphs.clear();
      ++m_version;
    }
    // The bitmap's top row goes to the highest texture row.
    for (int row = 0; row < h; ++row) {
      const std::uint8_t* source = image.coverage.data() + std::size_t(row) * w;
      // With h = 3, source row 0 goes to y + 2 and row 2 to y.
      std::copy(source, source + w, m_pixels.begin() + std::ptrdiff_t(y + h - 1 - row) * m_width + x);
    }
    ++m_pixelVersion;
    // Computed after the loop, since the height may have doubled in it.
    entry.uvMin = {float(x) / float(m_width), float(y) / float(m_height)};
    entry.uvMax = {float(x + w) / float(m_width), float(y + h) / float(m_height)};
  }
  return m_glyphs.emplace(key, entry).first->second;
}

}  // namespace Engine::UI
