// Parses arbitrary bytes as rich-text markup, twice in one parser (the second parse reuses its storage).
// A parse either succeeds or throws the argument error of a field that is no integer; after a success the
// shown text is valid UTF-8, every link spans four vertices per unit of its content, and the UI's tag parse
// of the shown text runs to its end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <utf8.h>

#include "engine/Errors.h"
#include "engine/ui/RichText.h"
#include "widgets/ImageTextMarkup.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void ParseOnce(HarlGame::ImageTextMarkup& markup, std::string_view text) {
  try {
    markup.ParseText(text);
  } catch (const Engine::ArgumentError&) {
    return;
  }
  const std::string& shown = markup.OutputText();
  Check(utf8::is_valid(shown.begin(), shown.end()));
  for (const auto& link : markup.Links()) {
    std::u16string content;
    utf8::utf8to16(link->content.begin(), link->content.end(), std::back_inserter(content));
    Check(link->startIndex >= 0 && link->startIndex % 4 == 0);
    Check(link->endIndex - link->startIndex + 1 == 4 * static_cast<int>(content.size()));
  }
  for (const auto& image : markup.Images()) Check(image->startIndex >= 0 && image->startIndex % 4 == 0);
  std::u16string units;
  utf8::utf8to16(shown.begin(), shown.end(), std::back_inserter(units));
  std::vector<Engine::UI::StyledUnit> styled;
  Engine::UI::ParseRichText(units, true, 20, false, false, Engine::Color::White(), styled);
  Check(styled.size() <= units.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  HarlGame::ImageTextMarkup markup;
  ParseOnce(markup, text);
  ParseOnce(markup, text.substr(0, size / 2));
  return 0;
}
