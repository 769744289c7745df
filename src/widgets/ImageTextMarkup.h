#pragma once
// The parse of ImageText's brace markup: finds the records in the source text, keeps the image and link
// records, and builds the displayed text, in which an image record becomes a quad tag (one glyph), a link
// its content (in the colour tag when it names a colour) and a colour record its content in the colour tag.
// Records of any other type code stay as they were written.
//
// Indices: each unit of the source outside the handled records is one glyph of four vertices, each image one
// glyph, each link or coloured word the glyphs of its content; `startIndex` and `endIndex` count vertices so.
// Every index and length counts UTF-16 code units (a character outside the basic plane is two glyphs).
//
// The placeholder's width is width ÷ height with one decimal, "," between groups of thousands and "." before
// the decimal, whatever the locale; a value exactly halfway rounds to the even digit (0.25 gives "0.2", 0.75
// gives "0.8"). A gap of height 0 is written with width 0.0, which the UI lays out as one empty glyph, so
// the indices after it stay right.
//
// A handled record whose integer field is not a decimal integer fails the parse (Engine::ArgumentError): the
// lists then hold the records read before it and the displayed text keeps its previous value. Main thread
// only; the pattern, the builder and the lists' storage are reused from parse to parse.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/ImageTextPattern.h"
#include "widgets/ImageTextRecords.h"

namespace HarlGame {

// `value` with one decimal and thousands groups, e.g. 1234.56 as "1,234.6".
std::string FormatNumberN1(float value);

class ImageTextMarkup {
 public:
  ImageTextMarkup();

  // Parses `text` (UTF-8; invalid bytes read as U+FFFD).
  void ParseText(std::string_view text);

  const std::string& OutputText() const { return m_OutputText; }
  const std::vector<std::shared_ptr<ImageParseInfo>>& Images() const { return m_imageParseInfoList; }
  const std::vector<std::shared_ptr<UnderlineParseInfo>>& Links() const { return m_underlineParseInfoList; }
  // Colour records are not kept: the list stays empty.
  const std::vector<std::shared_ptr<ColorParseInfo>>& Colors() const { return m_colorParseInfoList; }

  static constexpr std::u16string_view kRecordPattern =
      u"{(\\d+)\\|(\\d+)\\|([^\\x00-\\xff]?\\w+[^\\x00-\\xff]?)\\|(#?\\w+)\\|(#?-?\\w+)\\|(-?\\w+)\\|(\\w+)}";

 private:
  void AppendColored(const std::optional<std::string>& color, std::u16string_view content);

  TextPattern s_textRegex;
  std::u16string m_source;
  std::u16string m_builder;
  std::string m_OutputText;
  PatternMatch m_match;
  std::vector<std::shared_ptr<ImageParseInfo>> m_imageParseInfoList;
  std::vector<std::shared_ptr<UnderlineParseInfo>> m_underlineParseInfoList;
  std::vector<std::shared_ptr<ColorParseInfo>> m_colorParseInfoList;
};

}  // namespace HarlGame
