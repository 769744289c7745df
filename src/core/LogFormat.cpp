/*
 * Formats through {fmt} and translates its format_error, so callers meet the engine's error type
 * with the format quoted.
 */
#include "core/LogFormat.h"

#include "engine/Errors.h"

namespace HarlGame::Core {

std::string VFormatComposite(std::string_view format, const FormatArgs& args) {
  try {
    return fmt::vformat(format, args);
  } catch (const fmt::format_error& error) {
    throw Engine::ArgumentError(fmt::format("invalid format \"{}\": {}", format, error.what()));
  }
}

}  // namespace HarlGame::Core
