#pragma once
// Lays out a text with FreeType glyphs from the shared glyph atlas.
//
// The output has exactly one quad (four vertices: lower left, upper left, upper right, lower right) per
// UTF-16 code unit of the displayed text — rich-text tags removed, a <quad/> counting as one unit — in text
// order. A unit without a visible glyph (a space, a line break, the second half of a surrogate pair, a
// character the font lacks) gets a quad of zero size at its pen position; a <quad/> gets its box, mapped
// to an empty texel. Lines that fall outside the extents under vertical truncation produce no quads.
// Lines break at line feeds and, when wrapping, at spaces or between any two CJK characters (a word wider
// than the line breaks between characters). Best fit takes the largest size between the minimum and the
// maximum at which the text fits the extents. Positions are in the element's space: the extents form a
// rectangle placed by `pivot` around the origin. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Color.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UIMesh.h"

namespace Engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
  std::shared_ptr<UI::FontFace> font;  // the default face when null
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1.0f;
  bool richText = true;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  Color color = Color::White();
  glm::vec2 generationExtents{0.0f};
  glm::vec2 pivot{0.5f};
};

// Where the pen stands before a unit: x at the unit, y at the top of its line; charWidth is its advance.
struct UICharInfo {
  glm::vec2 cursorPos{0.0f};
  float charWidth = 0.0f;
};

struct UILineInfo {
  int startCharIdx = 0;  // the first unit of the line
  float height = 0.0f;
  float topY = 0.0f;
};

class TextGenerator {
 public:
  // Lays out `text` (UTF-8; invalid bytes show as U+FFFD). False when the font cannot be opened.
  bool Populate(std::string_view text, const TextGenerationSettings& settings);

  const std::vector<UI::UIVertex>& verts() const { return m_verts; }
  const std::vector<UILineInfo>& lines() const { return m_lines; }
  // One entry per unit of the drawn lines and one more for the end of the text (where a caret after the
  // last unit stands).
  const std::vector<UICharInfo>& characters() const { return m_characters; }
  int characterCount() const { return static_cast<int>(m_units.size()); }
  int characterCountVisible() const { return static_cast<int>(m_verts.size() / 4); }
  int fontSizeUsedForBestFit() const { return m_fontSizeUsed; }
  // The size the laid-out text takes (widest line, all lines' height).
  glm::vec2 textSize() const { return m_textSize; }

  // The size the text wants without wrapping, and its height when wrapped at the extents' width.
  float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

 private:
  struct Placed {
    float x = 0.0f;        // pen, from the line's left edge
    float advance = 0.0f;  // the pen's move after the unit
    int line = 0;
  };
  struct Line {
    int first = 0, end = 0;  // units [first, end)
    float width = 0.0f, ascent = 0.0f, descent = 0.0f, height = 0.0f;
  };
  void Measure(const UI::FontFace& face, float scale);
  void BreakLines(float maxWidth, bool wrap);
  void MeasureLines(const UI::FontFace& face, float lineSpacing);
  float TotalHeight() const;
  bool Fits(const TextGenerationSettings& settings) const;
  void Layout(const UI::FontFace& face, int size, const TextGenerationSettings& settings);
  void Emit(const UI::FontFace& face, const TextGenerationSettings& settings);

  std::u16string m_utf16;
  std::vector<UI::StyledUnit> m_units;
  std::vector<Placed> m_placed;
  std::vector<Line> m_lineSpans;
  std::vector<UI::UIVertex> m_verts;
  std::vector<UILineInfo> m_lines;
  std::vector<UICharInfo> m_characters;
  glm::vec2 m_textSize{0.0f};
  int m_fontSizeUsed = 0;
};

}  // namespace Engine
