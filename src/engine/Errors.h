#pragma once
// The project's raised errors: one base type, a few kinds that callers tell apart. Subsystems derive their
// own (the logger's fatal error, the Lua host's script error with traceback) from Engine::Error.
#include <stdexcept>
#include <string>

namespace Engine {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bad argument: wrong value, null where an object is needed.
class ArgumentError : public Error {
 public:
  using Error::Error;
};

// An index or key outside the valid range.
class OutOfRangeError : public Error {
 public:
  using Error::Error;
};

// An object of another type than the one asked for.
class InvalidCastError : public Error {
 public:
  using Error::Error;
};

// The operation is not valid in the object's current state (a destroyed object, a closed stream).
class InvalidOperationError : public Error {
 public:
  using Error::Error;
};

}  // namespace Engine
