/*
 * Turns a level into the text that begins a log line.
 */
#include "core/LogLevel.h"

namespace HarlGame::Core {

std::string LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::NONE:
      return "NONE";
    case LogLevel::DEBUG:
      return "DEBUG";
    case LogLevel::INFO:
      return "INFO";
    case LogLevel::WARNING:
      return "WARNING";
    case LogLevel::ERROR:
      return "ERROR";
    case LogLevel::FATAL:
      return "FATAL";
    case LogLevel::ALL:
      return "ALL";
  }
  // Combined flags other than ALL get here: DEBUG with WARNING is 5 and gives "5".
  return std::to_string(static_cast<unsigned>(level));
}

}  // namespace HarlGame::Core
