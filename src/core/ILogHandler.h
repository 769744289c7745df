#pragma once
// Where the logger's finished lines go. The logger may call Log from any thread, so an implementation must be
// thread-safe.
#include <string_view>

#include "core/LogLevel.h"

namespace HarlGame::Core {

class ILogHandler {
 public:
  virtual ~ILogHandler() = default;
  // `message` is the whole line: level name, time stamp and text.
  virtual void Log(LogLevel level, std::string_view message) = 0;
};

}  // namespace HarlGame::Core
