/*
 * Turns the groups of one markup match into typed record fields. Each derived Parse lets
 * ParseInfo::Parse read type and id, then reads the groups its own kind uses. The group numbers
 * follow the field order of the record pattern, so the two must change together. Integer fields
 * throw on bad input, whereas a bad colour field just counts as no colour.
 */
#include "widgets/ImageTextRecords.h"

#include <iterator>
#include <limits>

#include <utf8.h>

#include "engine/Errors.h"
#include "engine/ui/RichText.h"

namespace HarlGame {

namespace {

std::string Utf8(std::u16string_view text) {
  std::string out;
  // utf16to8 throws on an unpaired surrogate; matched groups hold none, since Find matches only
  // valid UTF-16.
  utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

// A field holds a colour when the colour pattern occurs in it; the whole field is the colour then.
std::optional<std::string> ColorField(std::u16string_view field) {
  // Seven characters are enough for a match, so "#FF000080" is returned with its last two digits.
  if (!UnderlineParseInfo::s_colorRegex().IsMatch(field)) return std::nullopt;
  return Utf8(field);
}

}  // namespace

// The record pattern admits letters and digits of other scripts, so each unit is checked here.
// "-12" gives -12, while an empty text, "-" and "1a" throw.
int ParseRecordInteger(std::u16string_view text, const char* field) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) at = 1;
  long long value = 0;
  bool valid = at < text.size();
  for (; valid && at < text.size(); ++at) {
    const char16_t c = text[at];
    valid = c >= u'0' && c <= u'9';
    value = value * 10 + (c - u'0');
    // Checking at every digit keeps value far from overflow however long the field is. 2147483648
    // fails, but -2147483648 passes through the extra 1.
    valid = valid && value <= static_cast<long long>(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
  }
  if (!valid) {
    throw Engine::ArgumentError(std::string("rich text: ") + field + " \"" + Utf8(text) +
                                "\" is not a decimal integer");
  }
  // Negated while still a long long, since 2147483648 does not fit an int.
  return static_cast<int>(negative ? -value : value);
}

void ParseInfo::Parse(const PatternMatch& match) {
  type = ParseRecordInteger(match.Group(1), "type");
  id = ParseRecordInteger(match.Group(2), "id");
}

void ImageParseInfo::Parse(const PatternMatch& match) {
  ParseInfo::Parse(match);
  width = ParseRecordInteger(match.Group(3), "width");
  height = ParseRecordInteger(match.Group(4), "height");
  // The pattern lets this group start with "#", because a link keeps its underline colour there;
  // in an image such a field throws.
  offsetX = ParseRecordInteger(match.Group(5), "offsetX");
  offsetY = ParseRecordInteger(match.Group(6), "offsetY");
  suffix = Utf8(match.Group(7));
}

std::string ImageParseInfo::ToString() const {
  return "type:" + std::to_string(type) + " id:" + std::to_string(id) + " width:" + std::to_string(width) +
         " height:" + std::to_string(height) + " offsetX:" + std::to_string(offsetX) +
         " offsetY:" + std::to_string(offsetY);
}

const TextPattern& UnderlineParseInfo::s_colorRegex() {
  // Compiled on the first call and shared by all records from then on.
  static const TextPattern pattern(u"#[0-9A-Za-f]{6}", TextPattern::None);
  return pattern;
}

void UnderlineParseInfo::Parse(const PatternMatch& match) {
  ParseInfo::Parse(match);
  content = Utf8(match.Group(3));
  // Stays empty when the field holds no colour, and the content is then shown without a colour
  // tag.
  contentColor = ColorField(match.Group(4));
  underlineColor = Engine::Color::Clear();
  if (const auto field = ColorField(match.Group(5))) {
    // A field that looks like a colour but is none ("#GGGGGG") leaves the colour unset.
    if (!Engine::UI::ParseColorValue(*field, underlineColor)) underlineColor = Engine::Color::Clear();
  }
  isShowLine = ParseRecordInteger(match.Group(6), "isShowLine");
}

Engine::Color UnderlineParseInfo::GetUnderlineColor(const Engine::Color& fontColor) const {
  const Engine::Color& c = underlineColor;
  // All four channels at 0 stand for no colour of its own. Opaque black is kept because its alpha
  // is not 0.
  return c.r != 0.0f || c.g != 0.0f || c.b != 0.0f || c.a != 0.0f ? c : fontColor;
}

std::string UnderlineParseInfo::ToString() const {
  return "type:" + std::to_string(type) + " id:" + std::to_string(id) + " content:" + content +
         " startIndex:" + std::to_string(startIndex) + " endIndex:" + std::to_string(endIndex);
}

// Reads only groups 1 to 4, so the remaining fields of a colour record may hold whatever the
// pattern admits.
void ColorParseInfo::Parse(const PatternMatch& match) {
  ParseInfo::Parse(match);
  content = Utf8(match.Group(3));
  contentColor = ColorField(match.Group(4));
}

std::string ColorParseInfo::ToString() const {
  return "type:" + std::to_string(type) + " id:" + std::to_string(id) + " content:" + content;
}

}  // namespace HarlGame
