#pragma once
// The glyph atlas: one single-channel coverage image shared by every text, glyphs packed on shelves as
// they are first needed and kept for every later text of the same face, size and weight. Row 0 is the
// bottom row, as for every engine texture. Texel (0, 0) stays empty, so a quad mapped there draws nothing.
// When a glyph does not fit, the atlas doubles its height (up to a limit) or, at the limit, starts again
// empty; either way Version() changes and every text regenerates its mesh. Main thread only.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Object.h"
#include "engine/assets/Texture2D.h"
#include "engine/ui/FontFace.h"

namespace Engine::UI {

struct AtlasGlyph {
  GlyphMetrics metrics;
  glm::vec2 uvMin{0.0f};  // lower left
  glm::vec2 uvMax{0.0f};  // upper right
};

class GlyphAtlas {
 public:
  static GlyphAtlas& Shared();
  GlyphAtlas(int width, int height, int maxHeight);

  // The glyph, rasterised into the atlas on first use. The reference stays valid until the next Get.
  const AtlasGlyph& Get(const FontFace& face, std::uint32_t glyph, int pixelSize, bool bold);

  int width() const { return m_width; }
  int height() const { return m_height; }
  // width * height coverage bytes, row 0 at the bottom.
  const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
  // Changes when glyphs move (growth or a new start): meshes made before are stale.
  std::uint64_t Version() const { return m_version; }
  // Changes with every write of pixels: an uploaded copy is stale.
  std::uint64_t PixelVersion() const { return m_pixelVersion; }
  std::size_t GlyphCount() const { return m_glyphs.size(); }
  // The atlas as an Alpha8 texture (white with the coverage as alpha), made on first use and brought up to
  // date with the pixels here (an Apply when they changed since the last call).
  Texture2D* texture();
  // Rasterisations done so far (a glyph served from the atlas costs none).
  std::uint64_t RasterisedCount() const { return m_rasterised; }
  void Clear();

 private:
  struct Key {
    std::uint32_t face, glyph;
    int size;
    bool bold;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return (std::size_t(k.face) * 1000003u) ^ (std::size_t(k.glyph) << 12) ^ (std::size_t(k.size) << 1) ^
             k.bold;
    }
  };
  struct Shelf {
    int y, height, x;
  };
  bool Place(int w, int h, int& x, int& y);

  int m_width, m_height, m_maxHeight;
  std::vector<std::uint8_t> m_pixels;
  std::vector<Shelf> m_shelves;
  std::unordered_map<Key, AtlasGlyph, KeyHash> m_glyphs;
  std::uint64_t m_version = 1;
  std::uint64_t m_pixelVersion = 1;
  std::uint64_t m_rasterised = 0;
  Handle<Texture2D> m_texture;
  std::uint64_t m_texturePixels = 0;
};

}  // namespace Engine::UI
