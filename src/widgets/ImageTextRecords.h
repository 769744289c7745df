#pragma once
// The records of the rich-text markup, one class per kind: an inline image, a link, a coloured word. A
// record is written {type|id|field3|field4|field5|field6|field7}; the record pattern (ImageText) finds it and
// a record reads its fields from the match. Integer fields take ASCII decimal digits with an optional
// leading "-" and must fit 32 bits; anything else (letters, "#", full-width digits that the pattern's \d and
// \w accept) throws Engine::ArgumentError naming the field. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Color.h"
#include "engine/Rect.h"
#include "widgets/ImageTextPattern.h"

namespace HarlGame {

struct ParseType {
  static constexpr int Emoji = 1;
  static constexpr int Image = 2;
  static constexpr int Underline = 3;
  static constexpr int Color = 4;
};

// Reads `text` as a decimal integer, or throws naming `field`.
int ParseRecordInteger(std::u16string_view text, const char* field);

class ParseInfo {
 public:
  virtual ~ParseInfo() = default;
  int type = 0;  // group 1
  int id = 0;    // group 2

  // Reads the record's fields from a match of the record pattern.
  virtual void Parse(const PatternMatch& match);
  virtual std::string ToString() const = 0;
};

class ImageParseInfo final : public ParseInfo {
 public:
  int width = 0;
  int height = 0;  // also the size of the reserved gap
  int offsetX = 0;
  int offsetY = 0;
  // Set by a mesh build: the gap's lower left corner in the text's own space.
  glm::vec3 position{0.0f};
  int startIndex = 0;  // the gap's first vertex
  std::string suffix;

  void Parse(const PatternMatch& match) override;
  std::string ToString() const override;
};

class UnderlineParseInfo final : public ParseInfo {
 public:
  std::string content;  // the link text
  int startIndex = 0;   // its first vertex
  int endIndex = 0;     // its last vertex
  std::optional<std::string> contentColor;
  Engine::Color underlineColor{0.0f, 0.0f, 0.0f, 0.0f};
  // One rectangle per line the link covers, in the text's own space; rebuilt with every mesh.
  std::vector<Engine::Rect> boxes;
  int isShowLine = 0;  // non-zero draws the underline

  // "#" and six characters of 0-9, A-Z or a-f, anywhere in a field.
  static const TextPattern& s_colorRegex();

  void Parse(const PatternMatch& match) override;
  // The underline colour when any channel of it is set, otherwise the font's.
  Engine::Color GetUnderlineColor(const Engine::Color& fontColor) const;
  std::string ToString() const override;
};

class ColorParseInfo final : public ParseInfo {
 public:
  std::string content;
  std::optional<std::string> contentColor;

  void Parse(const PatternMatch& match) override;
  std::string ToString() const override;
};

}  // namespace HarlGame
