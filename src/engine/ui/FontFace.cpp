/*
 * Opens typefaces through one FreeType library and reads glyph indices, line metrics and bitmaps
 * from them. Both factories fill a State and hand it to the private constructor; the destructor
 * closes the face. A FreeType face has one current size and one glyph slot, so size-dependent
 * queries go through SetSize and glyph queries through Load. The slot's contents last only until
 * the next load on that face, which is why results are copied out.
 */
#include "engine/ui/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "engine/Errors.h"

namespace Engine::UI {

namespace {

// Started on first use. When the start fails the static stays uninitialised, so a later call tries
// again. The library is not shut down here, so a face held by a static can still be closed at
// exit.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library created = nullptr;
    if (FT_Init_FreeType(&created) != 0) throw InvalidOperationError("FreeType does not start");
    return created;
  }();
  return library;
}

// FreeType counts in 1/64 pixel: 800 becomes 12.5.
float Pixels(FT_Pos value26_6) {
  return static_cast<float>(value26_6) / 64.0f;
}

}  // namespace

struct FontFace::State {
  // FreeType reads the face from these; a face from a file maps the file instead and reads its pages
  // only as glyphs need them (the default font is megabytes).
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  FT_Face face = nullptr;
  // The size last asked for, before SetSize's clamp; 0 until the first one is set.
  mutable int size = 0;
};

// Ids start at 1 and are not reused, so a cache keyed by id cannot mistake a new face for a closed
// one.
FontFace::FontFace(std::string name, std::unique_ptr<State> state)
    : m_name(std::move(name)), m_state(std::move(state)) {
  static std::uint32_t nextId = 0;
  m_id = ++nextId;
}

FontFace::~FontFace() {
  // Runs before m_state is destroyed, so the bytes of a memory face still exist while FreeType
  // closes it.
  if (m_state && m_state->face != nullptr) FT_Done_Face(m_state->face);
}

std::shared_ptr<FontFace> FontFace::FromBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                              int faceIndex, std::string name) {
  auto state = std::make_unique<State>();
  state->bytes = std::move(bytes);
  // The null test comes first because the call dereferences the bytes.
  if (!state->bytes ||
      FT_New_Memory_Face(Library(), state->bytes->data(), static_cast<FT_Long>(state->bytes->size()),
                         faceIndex, &state->face) != 0) {
    throw ArgumentError("the font " + name + " cannot be opened (face " + std::to_string(faceIndex) + ")");
  }
  return std::shared_ptr<FontFace>(new FontFace(std::move(name), std::move(state)));
}

std::shared_ptr<FontFace> FontFace::FromFile(const std::string& path, int faceIndex) {
  auto state = std::make_unique<State>();
  const FT_Error error = FT_New_Face(Library(), path.c_str(), faceIndex, &state->face);
  // Tells a file that cannot be opened from one that opens but is no usable font or lacks this
  // face index.
  if (error == FT_Err_Cannot_Open_Resource) throw ArgumentError("the font file " + path + " cannot be read");
  if (error != 0) {
    throw ArgumentError("the font " + path + " cannot be opened (face " + std::to_string(faceIndex) + ")");
  }
  return std::shared_ptr<FontFace>(new FontFace(path, std::move(state)));
}

const char* FontFace::DefaultPath() {
  return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
}

std::shared_ptr<FontFace> FontFace::Default() {
  static std::shared_ptr<FontFace> face = FromFile(DefaultPath());
  return face;
}

void FontFace::SetSize(int pixelSize) const {
  if (m_state->size == pixelSize) return;
  // Width 0 means the same as the height. Sizes below 1 are raised to 1, so -3 is set as 1.
  FT_Set_Pixel_Sizes(m_state->face, 0, static_cast<FT_UInt>(std::max(1, pixelSize)));
  m_state->size = pixelSize;
}

std::uint32_t FontFace::GlyphIndex(char32_t codePoint) const {
  return FT_Get_Char_Index(m_state->face, static_cast<FT_ULong>(codePoint));
}

float FontFace::Ascent(int pixelSize) const {
  SetSize(pixelSize);
  return Pixels(m_state->face->size->metrics.ascender);
}

float FontFace::Descent(int pixelSize) const {
  SetSize(pixelSize);
  return Pixels(m_state->face->size->metrics.descender);
}

float FontFace::LineHeight(int pixelSize) const {
  SetSize(pixelSize);
  return Pixels(m_state->face->size->metrics.height);
}

// Leaves its result in the face's glyph slot for the caller to read. Embedded bitmaps are refused
// so that there is an outline to embolden, and emboldening comes before rendering because it
// changes that outline.
void FontFace::Load(std::uint32_t glyph, int pixelSize, bool bold, bool render) const {
  SetSize(pixelSize);
  FT_Load_Glyph(m_state->face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  FT_GlyphSlot slot = m_state->face->glyph;
  if (bold) FT_GlyphSlot_Embolden(slot);
  if (render) FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
}

GlyphMetrics FontFace::Metrics(std::uint32_t glyph, int pixelSize, bool bold) const {
  // Renders although only numbers are returned: the bitmap's size and offsets are known only once
  // it is rasterised.
  Load(glyph, pixelSize, bold, true);
  const FT_GlyphSlot slot = m_state->face->glyph;
  return {Pixels(slot->advance.x), static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows),
          slot->bitmap_left, slot->bitmap_top};
}

GlyphImage FontFace::Render(std::uint32_t glyph, int pixelSize, bool bold) const {
  GlyphImage image;
  // Metrics also leaves the rendered bitmap in the slot, which the lines below read; no other load
  // on this face may come between.
  image.metrics = Metrics(glyph, pixelSize, bold);
  const FT_Bitmap& bitmap = m_state->face->glyph->bitmap;
  image.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // The pitch is the distance between source rows and may exceed the width. With width 5 and
    // pitch 8, row 2 is read from byte 16 and written at byte 10.
    const std::uint8_t* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::copy(source, source + bitmap.width,
              image.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width);
  }
  return image;
}

}  // namespace Engine::UI
