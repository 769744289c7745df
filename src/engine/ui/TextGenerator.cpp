/*
 * Turns a UTF-8 string into positioned glyph quads in stages that hand results on through member
 * vectors. Populate converts the text to UTF-16, Layout parses it into styled units, measures
 * them, breaks them into lines and sizes the lines, and Emit writes the vertices and the line and
 * character tables. m_units and m_placed run in parallel by index, and each line is a half-open
 * range into both, so the stages have to run in that order. Best fit repeats Layout at different
 * sizes before a single result is emitted. The preferred-size queries run the same pipeline and so
 * replace the previous output.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <utf8.h>

#include "engine/ui/GlyphAtlas.h"

namespace Engine {

using UI::FontFace;
using UI::GlyphAtlas;
using UI::PackColor;
using UI::StyledUnit;
using UI::UIVertex;

namespace {

// Tests broad Unicode blocks, Hangul and fullwidth forms included. The ideographic space 0x3000
// lies in the second range too, so CanBreakBefore has to ask IsSpace first.
bool IsCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that may not start a line, and that may not end one.
bool NoBreakBefore(char32_t c) {
  constexpr std::u32string_view kClosing = U"，。、！？：；）》」』】〕〉”’…·.,!?:;)]}%";
  return kClosing.find(c) != std::u32string_view::npos;
}
bool NoBreakAfter(char32_t c) {
  constexpr std::u32string_view kOpening = U"（《「『【〔〈“‘([{";
  return kOpening.find(c) != std::u32string_view::npos;
}

bool IsSpace(const StyledUnit& u) {
  return !u.quad && (u.codePoint == U' ' || u.codePoint == U'\t' || u.codePoint == 0x3000);
}

// Code point 0 marks a unit with nothing of its own to draw, such as the second half of a
// surrogate pair.
bool HasGlyph(const StyledUnit& u) {
  return !u.quad && u.codePoint != 0 && u.codePoint != U'\n' && u.codePoint != U'\r';
}

bool Bold(const StyledUnit& u, const TextGenerationSettings& s) {
  return u.bold || s.fontStyle == FontStyle::Bold || s.fontStyle == FontStyle::BoldAndItalic;
}
bool Italic(const StyledUnit& u, const TextGenerationSettings& s) {
  return u.italic || s.fontStyle == FontStyle::Italic || s.fontStyle == FontStyle::BoldAndItalic;
}

// A line may end before unit j (j > 0): after a space, or next to a CJK character, unless punctuation
// forbids.
bool CanBreakBefore(const std::vector<StyledUnit>& units, std::size_t j) {
  // In "ab cd" a line may end before 'c' (j = 3), since a space precedes it, but not before the
  // space itself (j = 2).
  const StyledUnit& before = units[j - 1];
  const StyledUnit& at = units[j];
  // Spaces stay at the end of the line they follow, and a unit with code point 0 stays with the
  // unit before it, so a surrogate pair is not split.
  if (at.codePoint == 0 || IsSpace(at)) return false;
  // Tested ahead of the punctuation rules: after a space even a closing bracket may start a line.
  if (IsSpace(before)) return true;
  if (NoBreakBefore(at.codePoint) || NoBreakAfter(before.codePoint)) return false;
  return IsCjk(at.codePoint) || IsCjk(before.codePoint) || before.quad || at.quad;
}

}  // namespace

// Gives each unit its advance at its own size and weight, which rich text can change within a
// line. Units without a glyph keep the zero from the assign; a character the font lacks also gets
// zero, except a space, which takes the advance of whatever glyph the face returns.
void TextGenerator::Measure(const FontFace& face, float) {
  m_placed.assign(m_units.size(), Placed{});
  for (std::size_t i = 0; i < m_units.size(); ++i) {
    const StyledUnit& u = m_units[i];
    if (u.quad) {
      m_placed[i].advance = u.quadWidth;
    } else if (HasGlyph(u)) {
      const std::uint32_t glyph = face.GlyphIndex(u.codePoint);
      m_placed[i].advance = glyph == 0 && u.codePoint != U' '
                                ? 0.0f
                                : GlyphAtlas::Shared().Get(face, glyph, u.size, u.bold).metrics.advance;
    }
  }
}

// Greedy breaking: the pen runs on until a unit would cross the edge, then the search goes back to
// the nearest allowed break. With maxWidth 50 and advances of 10, "abc def" overflows at 'e' (50 +
// 10); the break falls before 'd', giving the ranges [0, 4) and [4, 7), and 'd' is placed again at
// x = 0.
void TextGenerator::BreakLines(float maxWidth, bool wrap) {
  m_lineSpans.clear();
  std::size_t first = 0;
  float x = 0.0f;
  const auto endLine = [&](std::size_t end) {
    m_lineSpans.push_back({static_cast<int>(first), static_cast<int>(end)});
    first = end;
  };
  for (std::size_t i = 0; i < m_units.size(); ++i) {
    const StyledUnit& u = m_units[i];
    const float advance = m_placed[i].advance;
    // i > first keeps at least one unit on a line, however narrow the width. Spaces and line feeds
    // may hang over the edge instead of starting a line, and the 0.01 absorbs rounding in the
    // summed advances.
    if (wrap && i > first && x + advance > maxWidth + 0.01f && !IsSpace(u) && u.codePoint != U'\n' &&
        u.codePoint != 0) {
      std::size_t at = i;
      while (at > first && !CanBreakBefore(m_units, at)) --at;
      if (at == first) at = i;  // one word wider than the line: break inside it
      endLine(at);
      x = 0.0f;
      // The units between the break and i were placed on the old line, so they get new pen
      // positions before unit i follows them.
      for (std::size_t k = at; k < i; ++k) {
        m_placed[k].x = x;
        m_placed[k].line = static_cast<int>(m_lineSpans.size());
        x += m_placed[k].advance;
      }
    }
    m_placed[i].x = x;
    m_placed[i].line = static_cast<int>(m_lineSpans.size());
    x += advance;
    if (u.codePoint == U'\n') {
      // The line feed belongs to the line it ends.
      endLine(i + 1);
      x = 0.0f;
    }
  }
  // Closes the last line. Empty text still yields one line [0, 0), and "a\n" yields [0, 2) and an
  // empty [2, 2), which gives a caret after the line feed a line to stand on.
  if (first < m_units.size() || m_units.empty() || m_units.back().codePoint == U'\n') endLine(m_units.size());
}

void TextGenerator::MeasureLines(const FontFace& face, float lineSpacing) {
  for (Line& line : m_lineSpans) {
    // An empty line takes the size of the unit that ended it, or of the text's last unit.
    int sizeFrom = std::min<int>(line.first, static_cast<int>(m_units.size()) - 1);
    line.width = 0.0f;
    line.ascent = 0.0f;
    line.descent = 0.0f;
    float lineHeight = 0.0f;
    // A quad stands on the baseline, so its whole height counts as ascent. Descents are negative,
    // hence the minimum.
    const auto include = [&](const StyledUnit& u) {
      line.ascent = std::max(line.ascent, u.quad ? u.quadHeight : face.Ascent(u.size));
      line.descent = std::min(line.descent, face.Descent(u.size));
      lineHeight =
          std::max(lineHeight, u.quad ? u.quadHeight - face.Descent(u.size) : face.LineHeight(u.size));
    };
    for (int i = line.first; i < line.end; ++i) {
      include(m_units[i]);
      // Trailing spaces do not widen the line, which would shift centred or right-aligned text;
      // spaces between words count through the x of the next glyph.
      if (!IsSpace(m_units[i]) && m_units[i].codePoint != U'\n')
        line.width = std::max(line.width, m_placed[i].x + m_placed[i].advance);
    }
    // For empty text sizeFrom is -1, and the line keeps zero height.
    if (line.first == line.end && sizeFrom >= 0) include(m_units[sizeFrom]);
    line.height = lineHeight * lineSpacing;
  }
}

float TextGenerator::TotalHeight() const {
  float height = 0.0f;
  for (const Line& line : m_lineSpans) height += line.height;
  return height;
}

// The width is checked even when wrapping, because a single unit can be wider than the extents.
bool TextGenerator::Fits(const TextGenerationSettings& settings) const {
  if (TotalHeight() > settings.generationExtents.y + 0.01f) return false;
  for (const Line& line : m_lineSpans) {
    if (line.width > settings.generationExtents.x + 0.01f) return false;
  }
  return true;
}

// The base size enters at the parse, so trying another size means repeating the whole chain.
// Without a positive width wrapping is off; otherwise each character would land on its own line.
void TextGenerator::Layout(const FontFace& face, int size, const TextGenerationSettings& settings) {
  const bool bold = settings.fontStyle == FontStyle::Bold || settings.fontStyle == FontStyle::BoldAndItalic;
  const bool italic =
      settings.fontStyle == FontStyle::Italic || settings.fontStyle == FontStyle::BoldAndItalic;
  UI::ParseRichText(m_utf16, settings.richText, size, bold, italic, settings.color, m_units);
  Measure(face, 1.0f);
  const bool wrap =
      settings.horizontalOverflow == HorizontalWrapMode::Wrap && settings.generationExtents.x > 0.0f;
  BreakLines(settings.generationExtents.x, wrap);
  MeasureLines(face, settings.lineSpacing);
  m_fontSizeUsed = size;
}

// Builds the output from the last Layout without changing it, so it can be run again when the
// atlas changes.
void TextGenerator::Emit(const FontFace& face, const TextGenerationSettings& settings) {
  m_verts.clear();
  m_lines.clear();
  m_characters.clear();
  const glm::vec2 extents = settings.generationExtents;
  // Relies on TextAnchor's order, three columns to a row: MiddleRight is 5, so column 2 and row 1
  // give the factors 1.0 and 0.5.
  const int anchor = static_cast<int>(settings.textAnchor);
  const int column = anchor % 3;
  const int row = anchor / 3;
  const float horizontal = static_cast<float>(column) * 0.5f;
  const float vertical = static_cast<float>(row) * 0.5f;

  // Under truncation only whole lines inside the extents are drawn (the first always is).
  std::size_t kept = m_lineSpans.size();
  if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
    float height = 0.0f;
    for (std::size_t k = 0; k < m_lineSpans.size(); ++k) {
      height += m_lineSpans[k].height;
      if (k > 0 && height > extents.y + 0.01f) {
        kept = k;
        break;
      }
    }
  }
  float block = 0.0f;
  float widest = 0.0f;
  for (std::size_t k = 0; k < kept; ++k) {
    block += m_lineSpans[k].height;
    widest = std::max(widest, m_lineSpans[k].width);
  }
  m_textSize = {widest, block};
  const float left = -settings.pivot.x * extents.x;
  // y points up. With pivot 0.5, extents 100, a block of 40 and middle alignment, the top is 50 -
  // 30 = 20 and the block reaches down to -20.
  const float top = (1.0f - settings.pivot.y) * extents.y - std::round((extents.y - block) * vertical);

  GlyphAtlas& atlas = GlyphAtlas::Shared();
  float lineTop = top;
  glm::vec2 end(0.0f);
  for (std::size_t k = 0; k < kept; ++k) {
    const Line& line = m_lineSpans[k];
    // Rounding here and at the pen below puts glyph origins on whole units, while the cursor
    // positions keep the fractional pen.
    const float x0 = std::round(left + (extents.x - line.width) * horizontal);
    const float baseline = std::round(lineTop - line.ascent);
    m_lines.push_back({line.first, line.height, lineTop});
    // Reset for each line, so after a final line feed the caret entry stands at the start of the
    // empty last line.
    end = {x0, lineTop};
    for (int i = line.first; i < line.end; ++i) {
      const StyledUnit& u = m_units[i];
      const std::uint32_t color = PackColor(u.color);
      const float pen = x0 + m_placed[i].x;
      m_characters.push_back({{pen, lineTop}, m_placed[i].advance});
      if (u.codePoint != U'\n') end = {pen + m_placed[i].advance, lineTop};
      glm::vec2 lo(pen, baseline);
      glm::vec2 hi(pen, baseline);
      glm::vec2 uvLo(0.0f);
      glm::vec2 uvHi(0.0f);
      if (u.quad) {
        hi = {pen + u.quadWidth, baseline + u.quadHeight};
      } else if (HasGlyph(u)) {
        const std::uint32_t glyph = face.GlyphIndex(u.codePoint);
        const UI::AtlasGlyph& g = atlas.Get(face, glyph, u.size, Bold(u, settings));
        if (glyph != 0 && g.metrics.width > 0 && g.metrics.height > 0) {
          // bearingY is the glyph's top above the baseline: with bearingY 10 and height 13 the
          // quad runs from -3 to 10.
          lo = {std::round(pen) + static_cast<float>(g.metrics.bearingX),
                baseline + static_cast<float>(g.metrics.bearingY - g.metrics.height)};
          hi = {lo.x + static_cast<float>(g.metrics.width),
                baseline + static_cast<float>(g.metrics.bearingY)};
          uvLo = g.uvMin;
          uvHi = g.uvMax;
        }
      }
      // Italic slants the glyph by its height above the baseline.
      const float slant = !u.quad && Italic(u, settings) ? 0.2f : 0.0f;
      // A corner 10 above the baseline moves right by 2, one 3 below it moves left by 0.6.
      const float skewLo = (lo.y - baseline) * slant;
      const float skewHi = (hi.y - baseline) * slant;
      m_verts.push_back({{lo.x + skewLo, lo.y, 0.0f}, color, {uvLo.x, uvLo.y}});
      m_verts.push_back({{lo.x + skewHi, hi.y, 0.0f}, color, {uvLo.x, uvHi.y}});
      m_verts.push_back({{hi.x + skewHi, hi.y, 0.0f}, color, {uvHi.x, uvHi.y}});
      m_verts.push_back({{hi.x + skewLo, lo.y, 0.0f}, color, {uvHi.x, uvLo.y}});
    }
    lineTop -= line.height;
  }
  m_characters.push_back({end, 0.0f});
}

// A failure to open the default face returns before any member changes, so the previous layout
// stays in place.
bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
  std::shared_ptr<FontFace> face = settings.font;
  if (!face) {
    try {
      face = FontFace::Default();
    } catch (const std::exception&) {
      return false;
    }
  }
  std::string valid;
  // The conversion to UTF-16 throws on malformed UTF-8, so invalid bytes are replaced first.
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  m_utf16.clear();
  utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(m_utf16));

  if (settings.resizeTextForBestFit) {
    // Binary search that takes fitting at one size to mean fitting at smaller ones. For 10 to 40
    // it tries 25, then 33 if that fits or 17 if not. When no size fits, the minimum is used.
    int low = std::max(1, settings.resizeTextMinSize);
    int high = std::max(low, settings.resizeTextMaxSize);
    int best = low;
    while (low <= high) {
      const int middle = (low + high) / 2;
      Layout(*face, middle, settings);
      if (Fits(settings)) {
        best = middle;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    // The last size tried need not be the best one, and the members hold the layout of the last
    // one.
    Layout(*face, best, settings);
  } else {
    Layout(*face, std::max(1, settings.fontSize), settings);
  }
  // Growing or restarting the atlas moves glyphs placed earlier in this text: lay the quads out again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Read before Emit, whose own glyph requests can change the version. Two passes are the limit.
    const std::uint64_t version = GlyphAtlas::Shared().Version();
    Emit(*face, settings);
    if (GlyphAtlas::Shared().Version() == version) break;
  }
  return true;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
  TextGenerationSettings unwrapped = settings;
  // Without wrapping or truncation the widest line in the whole text counts, measured at fontSize
  // and not at a best-fit size.
  unwrapped.horizontalOverflow = HorizontalWrapMode::Overflow;
  unwrapped.verticalOverflow = VerticalWrapMode::Overflow;
  unwrapped.resizeTextForBestFit = false;
  Populate(text, unwrapped);
  return m_textSize.x;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
  TextGenerationSettings tall = settings;
  // Wrapping stays as the caller set it, so generationExtents.x decides the number of lines, while
  // the extents' height no longer cuts any off.
  tall.verticalOverflow = VerticalWrapMode::Overflow;
  tall.resizeTextForBestFit = false;
  Populate(text, tall);
  return m_textSize.y;
}

}  // namespace Engine
