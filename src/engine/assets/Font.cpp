/*
 * Wraps stb_truetype around font bytes that stay in the bundle's map. Create finds the first face,
 * checks its table directory and sets up the rasteriser's state; the query methods then look up
 * glyphs and scale their design units to pixels. stb_truetype keeps a pointer to the bytes and
 * reads them again on later queries, so the font holds `storage` for as long as it lives.
 */
#include "engine/assets/Font.h"

#include <stb/stb_truetype.h>

namespace Engine {

struct Font::State {
  stbtt_fontinfo info{};
  std::span<const std::uint8_t> data;
};

namespace {

// The sfnt table directory at `at` must lie inside the data and every table inside the file; the rasteriser
// trusts both.
bool TableDirectoryFits(std::span<const std::uint8_t> data, std::size_t at) {
  // These readers count from `at` and check nothing themselves, so a range must be tested before
  // it is read.
  auto be16 = [&](std::size_t offset) {
    return static_cast<std::uint32_t>(data[at + offset] << 8 | data[at + offset + 1]);
  };
  auto be32 = [&](std::size_t offset) { return be16(offset) << 16 | be16(offset + 2); };
  if (at > data.size() || data.size() - at < 12) return false;
  const std::uint32_t version = be32(0);
  if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
    return false;
  const std::size_t tables = be16(4);
  // The directory takes 12 bytes plus 16 per table: 10 tables at position 0 need 172 bytes.
  if (tables == 0 || at + 12 + tables * 16 > data.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    // The second record (i = 1) starts at 28, with its table's offset at 36 and length at 40.
    const std::size_t record = 12 + i * 16;
    const std::uint64_t offset = be32(record + 8);  // from the start of the file, in a collection too
    const std::uint64_t length = be32(record + 12);
    if (offset > data.size() || length > data.size() - offset) return false;
  }
  return true;
}

// The first face's directory: at the start of a single font, or where a collection ("ttcf") points.
std::optional<std::size_t> FirstFace(std::span<const std::uint8_t> data) {
  // A collection holds its face count at byte 8 and the first face's position at byte 12, hence
  // the 16-byte minimum. The position is returned unchecked; TableDirectoryFits tests it against
  // the data.
  if (data.size() >= 16 && data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f') {
    const std::uint32_t faces = std::uint32_t(data[8]) << 24 | data[9] << 16 | data[10] << 8 | data[11];
    if (faces == 0) return std::nullopt;
    return std::size_t(std::uint32_t(data[12]) << 24 | data[13] << 16 | data[14] << 8 | data[15]);
  }
  return 0;
}

}  // namespace

Font::Font(std::string name, std::shared_ptr<const MappedFile> storage, std::unique_ptr<State> state)
    : Asset(std::move(name)), m_storage(std::move(storage)), m_state(std::move(state)) {}

// Defined here because destroying the unique_ptr needs the complete State.
Font::~Font() = default;

std::span<const std::uint8_t> Font::data() const {
  return m_state->data;
}

Font* Font::Create(std::string name, std::shared_ptr<const MappedFile> storage,
                   std::span<const std::uint8_t> data, std::string& error) {
  const std::optional<std::size_t> face = FirstFace(data);
  if (!face || !TableDirectoryFits(data, *face)) {
    error = "font data is not a TrueType or OpenType font (or a collection of them)";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->data = data;
  if (stbtt_InitFont(&state->info, data.data(), static_cast<int>(*face)) == 0) {
    error = "font data lacks the tables a font needs";
    return nullptr;
  }
  return Object::Create<Font>(std::move(name), std::move(storage), std::move(state));
}

bool Font::HasCharacter(char32_t codePoint) const {
  // stb_truetype returns glyph 0 for a character the font does not map.
  return stbtt_FindGlyphIndex(&m_state->info, static_cast<int>(codePoint)) != 0;
}

FontVerticalMetrics Font::GetVerticalMetrics(float pixelHeight) const {
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&m_state->info, &ascent, &descent, &lineGap);
  // The scale is pixelHeight over ascent minus descent. With ascent 800, descent -200 and a height
  // of 20 it is 0.02, which gives 16 and -4 pixels; a line gap of 100 adds 2, for a line height of
  // 22.
  const float scale = stbtt_ScaleForPixelHeight(&m_state->info, pixelHeight);
  return {static_cast<float>(ascent) * scale, static_cast<float>(descent) * scale,
          static_cast<float>(lineGap) * scale};
}

std::optional<CharacterInfo> Font::GetCharacterInfo(char32_t codePoint, float pixelHeight) const {
  const int glyph = stbtt_FindGlyphIndex(&m_state->info, static_cast<int>(codePoint));
  if (glyph == 0) return std::nullopt;
  const float scale = stbtt_ScaleForPixelHeight(&m_state->info, pixelHeight);
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&m_state->info, glyph, &advance, &bearing);
  CharacterInfo info;
  info.advance = static_cast<float>(advance) * scale;
  // The box is in whole pixels and already includes the left side bearing, so `bearing` is not
  // passed on.
  stbtt_GetGlyphBitmapBox(&m_state->info, glyph, scale, scale, &info.minX, &info.minY, &info.maxX,
                          &info.maxY);
  return info;
}

std::optional<GlyphBitmap> Font::RenderCharacter(char32_t codePoint, float pixelHeight) const {
  const int glyph = stbtt_FindGlyphIndex(&m_state->info, static_cast<int>(codePoint));
  if (glyph == 0) return std::nullopt;
  const float scale = stbtt_ScaleForPixelHeight(&m_state->info, pixelHeight);
  GlyphBitmap bitmap;
  unsigned char* pixels = stbtt_GetGlyphBitmap(&m_state->info, scale, scale, glyph, &bitmap.width,
                                               &bitmap.height, &bitmap.offsetX, &bitmap.offsetY);
  // A glyph with nothing to draw, such as a space, yields no pixels: the caller gets a bitmap with
  // empty coverage, unlike the nullopt for a missing character.
  if (pixels != nullptr) {
    bitmap.coverage.assign(
        pixels, pixels + static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
    stbtt_FreeBitmap(pixels, nullptr);
  }
  return bitmap;
}

float Font::GetKerning(char32_t left, char32_t right, float pixelHeight) const {
  const float scale = stbtt_ScaleForPixelHeight(&m_state->info, pixelHeight);
  // Kerning comes in design units and is often negative: -50 units at scale 0.02 move the pair 1
  // pixel closer.
  return static_cast<float>(
             stbtt_GetCodepointKernAdvance(&m_state->info, static_cast<int>(left), static_cast<int>(right))) *
         scale;
}

}  // namespace Engine
