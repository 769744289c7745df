/*
 * Turns marked-up UTF-16 text into a list of displayed units, each carrying its full style. The
 * parser walks the text once with a current style, and each kind of tag has its own stack of the
 * styles to go back to. A tag is consumed only when it parses in full; otherwise its opening
 * bracket is emitted as text and the walk goes on with the next unit. The small helpers read the
 * values of size, colour and quad tags.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Engine::UI {

namespace {

struct NamedColor {
  std::string_view name;
  std::uint8_t r, g, b;
};
// Names are compared exactly, so case matters: "Red" matches nothing and its tag stays visible as
// text.
constexpr NamedColor kNamedColors[] = {
    {"black", 0, 0, 0},        {"blue", 0, 0, 255},     {"cyan", 0, 255, 255},    {"gray", 128, 128, 128},
    {"grey", 128, 128, 128},   {"green", 0, 128, 0},    {"magenta", 255, 0, 255}, {"red", 255, 0, 0},
    {"white", 255, 255, 255},  {"yellow", 255, 255, 0}, {"orange", 255, 165, 0},  {"purple", 128, 0, 128},
    {"brown", 165, 42, 42},    {"lime", 0, 255, 0},     {"navy", 0, 0, 128},      {"olive", 128, 128, 0},
    {"silver", 192, 192, 192}, {"teal", 0, 128, 128},   {"maroon", 128, 0, 0},    {"aqua", 0, 255, 255},
    {"fuchsia", 255, 0, 255},
};

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips one pair of matching quotes; a lone or mismatched quote stays and makes the value fail
// later.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

bool ParseNumber(std::string_view text, float& out) {
  text = Unquoted(text);
  if (text.empty()) return false;
  // strtof needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  out = std::strtof(copy.c_str(), &end);
  // The whole text must be consumed, so "12px" fails. The range test also turns away infinity and
  // NaN. On failure `out` may already have been overwritten.
  return end == copy.c_str() + copy.size() && out >= 0.0f && out < 10000.0f;
}

// The attributes of a quad tag, "name=x size=16 width=1.5"; size and width are required.
bool ParseQuad(std::string_view attributes, float& size, float& width) {
  bool haveSize = false;
  bool haveWidth = false;
  while (!attributes.empty()) {
    const auto start = attributes.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    attributes.remove_prefix(start);
    const auto end = attributes.find(' ');
    const std::string_view pair = attributes.substr(0, end);
    // The rest still starts with its space, which the next round skips.
    attributes = end == std::string_view::npos ? std::string_view{} : attributes.substr(end);
    const auto equals = pair.find('=');
    // Unknown keys such as name are ignored, but each part must have an equals sign or the whole
    // tag fails.
    if (equals == std::string_view::npos) return false;
    const std::string_view key = pair.substr(0, equals);
    const std::string_view value = pair.substr(equals + 1);
    if (key == "size") {
      haveSize = ParseNumber(value, size);
      if (!haveSize) return false;
    } else if (key == "width") {
      haveWidth = ParseNumber(value, width);
      if (!haveWidth) return false;
    }
  }
  return haveSize && haveWidth;
}

struct Style {
  int size;
  bool bold;
  bool italic;
  Color color;
};

}  // namespace

bool ParseColorValue(std::string_view value, Color& out) {
  value = Unquoted(value);
  if (!value.empty() && value.front() == '#') {
    // The hash plus 6 or 8 digits; these lengths also ensure that the loop below always finds its
    // digits in pairs.
    if (value.size() != 7 && value.size() != 9) return false;
    // Alpha starts at 255, so a colour given with six digits is opaque.
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 1; i < value.size(); i += 2) {
      const int high = Hex(value[i]);
      const int low = Hex(value[i + 1]);
      if (high < 0 || low < 0) return false;
      // For "#ff8000", i = 1, 3, 5 fills bytes 0, 1, 2 with 255, 128, 0.
      bytes[(i - 1) / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    out = Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
  }
  for (const NamedColor& named : kNamedColors) {
    if (named.name == value) {
      out = Color::FromBytes(named.r, named.g, named.b);
      return true;
    }
  }
  return false;
}

void ParseRichText(std::u16string_view text, bool richText, int size, bool bold, bool italic,
                   const Color& color, std::vector<StyledUnit>& out) {
  out.clear();
  // Each entry is the whole style before its tag, but a closing tag restores just its own
  // property. Tags may therefore overlap: after <b><i></b> the text is still italic.
  std::vector<Style> sizes, bolds, italics, colors;  // open tags, innermost last
  Style style{size, bold, italic, color};
  const auto emit = [&](char16_t unit, char32_t codePoint) {
    out.push_back({unit, codePoint, style.size, style.bold, style.italic, style.color, false, 0.0f, 0.0f});
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (richText && c == u'<') {
      // The tag runs to the first closing bracket. In "<x <i>" that makes "x <i", which is no tag,
      // so the first bracket becomes text and the inner <i> is still found later.
      const auto close = text.find(u'>', i);
      if (close != std::u16string_view::npos) {
        // Tags are ASCII; anything else in the brackets makes it ordinary text.
        std::string tag;
        bool ascii = true;
        for (std::size_t k = i + 1; k < close; ++k) {
          ascii = ascii && text[k] < 0x80;
          tag.push_back(static_cast<char>(text[k]));
        }
        bool handled = false;
        if (ascii) {
          const std::string_view t(tag);
          float quadSize = 0.0f;
          float quadWidth = 0.0f;
          Color tint;
          float number = 0.0f;
          if (t == "b" || t == "i") {
            (t == "b" ? bolds : italics).push_back(style);
            (t == "b" ? style.bold : style.italic) = true;
            handled = true;
          } else if ((t == "/b" && !bolds.empty()) || (t == "/i" && !italics.empty())) {
            auto& stack = t == "/b" ? bolds : italics;
            (t == "/b" ? style.bold : style.italic) = t == "/b" ? stack.back().bold : stack.back().italic;
            stack.pop_back();
            handled = true;
          } else if (t.starts_with("size=") && ParseNumber(t.substr(5), number) && number >= 1.0f) {
            sizes.push_back(style);
            // Rounded to whole units, halves upwards: 14.5 becomes 15. The check for at least 1
            // above keeps the size from becoming 0.
            style.size = static_cast<int>(std::lround(number));
            handled = true;
          } else if (t == "/size" && !sizes.empty()) {
            style.size = sizes.back().size;
            sizes.pop_back();
            handled = true;
          } else if (t.starts_with("color=") && ParseColorValue(t.substr(6), tint)) {
            colors.push_back(style);
            style.color = tint;
            handled = true;
          } else if (t == "/color" && !colors.empty()) {
            style.color = colors.back().color;
            colors.pop_back();
            handled = true;
          } else if (t.starts_with("quad ") && t.ends_with("/") &&
                     ParseQuad(t.substr(5, t.size() - 6), quadSize, quadWidth)) {
            // The width attribute is a factor of the height: size=16 width=1.5 gives a box 24 wide
            // and 16 high. The unit is a space with code point 0, so a quad keeps one place in the
            // text.
            out.push_back({u' ', 0, style.size, style.bold, style.italic, style.color, true,
                           quadSize * quadWidth, quadSize});
            handled = true;
          }
        }
        if (handled) {
          i = close + 1;
          continue;
        }
      }
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Both halves are emitted, so the
      // output still counts UTF-16 units.
      const char32_t codePoint = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      emit(c, codePoint);
      emit(text[i + 1], 0);
      i += 2;
      continue;
    }
    // A surrogate without its partner also ends up here and is passed on as its own code point.
    emit(c, c);
    ++i;
  }
}

}  // namespace Engine::UI
