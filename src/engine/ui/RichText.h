#pragma once
// Rich-text markup of UI texts: <b>…</b>, <i>…</i>, <size=n>…</size>, <color=#rrggbb[aa]>…</color> or
// <color=name>…</color>, and <quad name=… size=… width=…/> (an empty box `size` high and `size` × `width`
// wide). A tag that does not parse, or a closing tag without its opening, is ordinary text. The result is the
// displayed text as UTF-16 code units with the style of each; a quad is one unit. Any thread.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Color.h"

namespace Engine::UI {

struct StyledUnit {
  char16_t unit = 0;
  char32_t codePoint = 0;  // the character a unit starts; 0 for the second unit of a surrogate pair
  int size = 0;
  bool bold = false;
  bool italic = false;
  Color color;
  bool quad = false;  // an empty box of quadWidth × quadHeight
  float quadWidth = 0.0f;
  float quadHeight = 0.0f;
};

// `text` is UTF-16; with richText false every unit is displayed as it is.
void ParseRichText(std::u16string_view text, bool richText, int size, bool bold, bool italic,
                   const Color& color, std::vector<StyledUnit>& out);

// "#rrggbb", "#rrggbbaa" or one of the colour names (black, blue, cyan, gray/grey, green, magenta, red,
// white, yellow, orange, purple, brown, lime, navy, olive, silver, teal, maroon, aqua, fuchsia).
bool ParseColorValue(std::string_view value, Color& out);

}  // namespace Engine::UI
