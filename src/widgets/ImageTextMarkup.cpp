/*
 * Rewrites the source in one pass from left to right and works out where each image and link will
 * sit in the mesh. pos tells how far the source has been copied, and shift how many units read so
 * far yield no glyph, so index - shift is a record's glyph number. The result is built in UTF-16,
 * the unit the matches count in, and becomes UTF-8 only after the last record has parsed.
 */
#include "widgets/ImageTextMarkup.h"

#include <cmath>
#include <iterator>

#include <fmt/format.h>
#include <utf8.h>

namespace HarlGame {

namespace {

// Widens char by char, so it is right only for ASCII; other text has to go through utf8to16.
void AppendAscii(std::u16string& out, std::string_view text) {
  out.append(text.begin(), text.end());
}

}  // namespace

std::string FormatNumberN1(float value) {
  // fmt rounds the exact binary value correctly, an exact half to even.
  std::string digits = fmt::format("{:.1f}", static_cast<double>(value));
  const std::size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
  const std::size_t point = digits.find('.');
  if (point == std::string::npos) return digits;  // inf, nan
  // Skipping the sign keeps "-123.4" from becoming "-,123.4". For "-1234.6" the point is at 5, so
  // one comma goes in at 2 and gives "-1,234.6".
  for (std::size_t at = point; at > sign + 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

ImageTextMarkup::ImageTextMarkup() : s_textRegex(kRecordPattern, TextPattern::MultiLine) {}

void ImageTextMarkup::AppendColored(const std::optional<std::string>& color, std::u16string_view content) {
  if (!color) {
    m_builder.append(content);
    return;
  }
  AppendAscii(m_builder, "<color=");
  utf8::utf8to16(color->begin(), color->end(), std::back_inserter(m_builder));
  m_builder.push_back(u'>');
  m_builder.append(content);
  AppendAscii(m_builder, "</color>");
}

void ImageTextMarkup::ParseText(std::string_view text) {
  m_builder.clear();
  m_imageParseInfoList.clear();
  m_underlineParseInfoList.clear();
  m_source.clear();
  std::string valid;
  if (utf8::find_invalid(text.begin(), text.end()) == text.end()) {
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(m_source));
  } else {
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(m_source));
  }
  // The matches hold views into m_source, so it must not change until the loop ends.
  const std::u16string_view source(m_source);

  std::size_t pos = 0;    // the next unread unit of the source
  std::size_t shift = 0;  // units read so far that produce no glyph of their own
  for (std::size_t from = 0; from <= source.size() && s_textRegex.Find(source, from, m_match);
       from = m_match.index + m_match.length) {
    const std::size_t index = m_match.index;
    const std::size_t length = m_match.length;
    // A type with no branch below moves neither pos nor shift, so its text is copied with the next
    // plain stretch and each of its units counts as a glyph.
    const int type = ParseRecordInteger(m_match.Group(1), "type");
    if (type == ParseType::Image) {
      auto image = std::make_shared<ImageParseInfo>();
      image->Parse(m_match);
      image->startIndex = static_cast<int>((index - shift) * 4);
      m_builder.append(source.substr(pos, index - pos));
      // Width 40 and height 32 give 1.25, which is written as 1.2.
      const float ratio =
          image->height != 0 ? static_cast<float>(image->width) / static_cast<float>(image->height) : 0.0f;
      AppendAscii(m_builder, fmt::format("<quad name={} size={} width={}/>", image->id, image->height,
                                         FormatNumberN1(ratio)));
      pos = index + length;
      m_imageParseInfoList.push_back(std::move(image));
      // The record still yields one glyph. A 20-unit image at index 2 starts at vertex 8 and adds
      // 19, so a record at index 25 is glyph 6 and starts at vertex 24.
      shift += length - 1;
    } else if (type == ParseType::Underline) {
      auto link = std::make_shared<UnderlineParseInfo>();
      link->Parse(m_match);
      const std::u16string_view content = m_match.Group(3);
      m_builder.append(source.substr(pos, index - pos));
      link->startIndex = static_cast<int>((index - shift) * 4);
      // The end is inclusive: three units of content from vertex 8 end at 19.
      link->endIndex = link->startIndex + 4 * static_cast<int>(content.size()) - 1;
      AppendColored(link->contentColor, content);
      pos = index + length;
      // Colour tags yield no glyphs, so those added by AppendColored do not enter the count.
      shift += length - content.size();
      m_underlineParseInfoList.push_back(std::move(link));
    } else if (type == ParseType::Color) {
      ColorParseInfo color;
      color.Parse(m_match);
      const std::u16string_view content = m_match.Group(3);
      m_builder.append(source.substr(pos, index - pos));
      // Without a colour the content is shown plainly: an empty colour tag would be shown as text.
      AppendColored(color.contentColor, content);
      pos = index + length;
      shift += length - content.size();
    }
  }
  // Copies what follows the last handled record, or the whole source when there was none.
  m_builder.append(source.substr(pos));
  m_OutputText.clear();
  utf8::utf16to8(m_builder.begin(), m_builder.end(), std::back_inserter(m_OutputText));
}

}  // namespace HarlGame
