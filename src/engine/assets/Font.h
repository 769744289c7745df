#pragma once
// A font: TrueType/OpenType data (or a collection, .ttc) read straight from the bundle's memory map, with
// metrics and glyph rasterisation at any pixel height. The font data is trusted: the bundle builder checks
// it, and bundles arrive with a checksum; the loader still checks the table directory before handing it to
// the rasteriser. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/MappedFile.h"

namespace Engine {

struct FontVerticalMetrics {
  float ascent = 0;   // above the baseline, positive
  float descent = 0;  // below the baseline, negative
  float lineGap = 0;
  float LineHeight() const { return ascent - descent + lineGap; }
};

struct CharacterInfo {
  float advance = 0;  // horizontal distance to the next pen position
  // The glyph's box relative to the pen on the baseline, y growing downwards.
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct GlyphBitmap {
  int width = 0, height = 0;
  int offsetX = 0, offsetY = 0;        // of the top-left pixel from the pen on the baseline
  std::vector<std::uint8_t> coverage;  // width * height, 0..255, top row first
};

class Font final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Font;
  const char* TypeName() const override { return "Font"; }
  AssetType Type() const override { return kAssetType; }
  ~Font() override;

  // The font made from TrueType/OpenType bytes (kept by `storage`), or null with `error` set.
  static Font* Create(std::string name, std::shared_ptr<const MappedFile> storage,
                      std::span<const std::uint8_t> data, std::string& error);

  // The font file's bytes (a collection's first face is the one the metrics here read).
  std::span<const std::uint8_t> data() const;
  bool HasCharacter(char32_t codePoint) const;
  FontVerticalMetrics GetVerticalMetrics(float pixelHeight) const;
  // None for a character the font lacks.
  std::optional<CharacterInfo> GetCharacterInfo(char32_t codePoint, float pixelHeight) const;
  std::optional<GlyphBitmap> RenderCharacter(char32_t codePoint, float pixelHeight) const;
  // Extra advance between two characters (kerning), in pixels.
  float GetKerning(char32_t left, char32_t right, float pixelHeight) const;

 private:
  friend class Object;
  struct State;
  Font(std::string name, std::shared_ptr<const MappedFile> storage, std::unique_ptr<State> state);

  std::shared_ptr<const MappedFile> m_storage;
  std::unique_ptr<State> m_state;
};

}  // namespace Engine
