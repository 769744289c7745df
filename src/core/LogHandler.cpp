/*
 * Picks the console channel from the level alone and passes the line on unchanged.
 */
#include "core/LogHandler.h"

#include "engine/Console.h"

namespace HarlGame::Core {

void LogHandler::Log(LogLevel level, std::string_view message) {
  switch (level) {
    case LogLevel::INFO:
    case LogLevel::ERROR:
    case LogLevel::FATAL:
      Engine::Console::Error(message);
      break;
    case LogLevel::WARNING:
      Engine::Console::Warning(message);
      break;
    // The mask notice from Logger::SetLevel, written at NONE, lands here.
    default:
      Engine::Console::Log(message);
      break;
  }
}

}  // namespace HarlGame::Core
