#pragma once
// Levels of the host's logger. The values are bit flags, so a level mask (Logger::SetLevel) combines them.
#include <cstdint>
#include <string>

namespace HarlGame::Core {

enum class LogLevel : std::uint8_t {
  NONE = 0,
  DEBUG = 1,
  INFO = 2,
  WARNING = 4,
  ERROR = 8,
  FATAL = 16,
  ALL = 31,
};

// The level's name as a log line shows it ("WARNING"); a value without a name gives its number.
std::string LogLevelName(LogLevel level);

}  // namespace HarlGame::Core
