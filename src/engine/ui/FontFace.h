#pragma once
// A typeface opened with FreeType from font file bytes (TrueType, OpenType, or one face of a collection):
// glyph lookup, metrics at a pixel size, and coverage bitmaps (synthetic bold when asked). Metrics stay in
// 26.6 fixed point inside FreeType and come out as pixels. The default face is the system's CJK font
// (WenQuanYi Micro Hei, Debian fonts-wqy-microhei), which covers Chinese and Latin text.
// Main thread only (one FreeType library for the process, used from the main thread).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Engine::UI {

struct GlyphMetrics {
  float advance = 0.0f;  // pen movement, pixels
  int width = 0;         // bitmap size, pixels
  int height = 0;
  int bearingX = 0;  // bitmap's left edge from the pen
  int bearingY = 0;  // bitmap's top edge above the baseline
};

struct GlyphImage {
  GlyphMetrics metrics;
  std::vector<std::uint8_t> coverage;  // width * height, top row first
};

class FontFace {
 public:
  // Raises Engine::ArgumentError when FreeType cannot open the bytes (or the face index).
  static std::shared_ptr<FontFace> FromBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                             int faceIndex = 0, std::string name = "font");
  static std::shared_ptr<FontFace> FromFile(const std::string& path, int faceIndex = 0);
  // The default face, opened once; raises when the font file is missing.
  static std::shared_ptr<FontFace> Default();
  static const char* DefaultPath();

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& name() const { return m_name; }
  std::uint32_t id() const { return m_id; }  // distinct per face for the process's lifetime
  // 0 when the face has no glyph for it.
  std::uint32_t GlyphIndex(char32_t codePoint) const;
  bool HasCharacter(char32_t codePoint) const { return GlyphIndex(codePoint) != 0; }
  float Ascent(int pixelSize) const;   // above the baseline, positive
  float Descent(int pixelSize) const;  // below the baseline, negative
  float LineHeight(int pixelSize) const;
  GlyphMetrics Metrics(std::uint32_t glyph, int pixelSize, bool bold) const;
  GlyphImage Render(std::uint32_t glyph, int pixelSize, bool bold) const;

 private:
  struct State;
  FontFace(std::string name, std::unique_ptr<State> state);
  void SetSize(int pixelSize) const;
  void Load(std::uint32_t glyph, int pixelSize, bool bold, bool render) const;

  std::string m_name;
  std::uint32_t m_id;
  std::unique_ptr<State> m_state;
};

}  // namespace Engine::UI
