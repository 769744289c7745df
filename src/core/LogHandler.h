#pragma once
// The handler that start-up installs: every line goes to one of the engine's console channels. INFO goes
// to the error channel together with ERROR and FATAL; WARNING to the warning channel; everything else
// (DEBUG, NONE) to the plain channel. Callable from any thread, like the console.
#include <string_view>

#include "core/ILogHandler.h"

namespace HarlGame::Core {

class LogHandler final : public ILogHandler {
 public:
  void Log(LogLevel level, std::string_view message) override;
};

}  // namespace HarlGame::Core
