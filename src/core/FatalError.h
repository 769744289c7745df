#pragma once
// The error raised by Logger::Fatal and by failed Logger::Assert checks, after the line has been logged.
#include "engine/Errors.h"

namespace HarlGame::Core {

class FatalError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

}  // namespace HarlGame::Core
