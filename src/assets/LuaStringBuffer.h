#pragma once
// The holder in which a text-asset load hands its bytes over (the script archive reader reads the packed
// scripts from one). Built from a byte array, which it keeps, or from a native address and a length, which
// it copies. Not synchronised: one thread at a time.
#include <cstdint>
#include <vector>

namespace HarlGame {

class LuaStringBuffer {
 public:
  explicit LuaStringBuffer(std::vector<std::uint8_t> source) : buffer(std::move(source)) {}
  // Copies `len` bytes from `source`. Raises Engine::ArgumentError for a negative length, or for a null
  // address with a positive length.
  LuaStringBuffer(const void* source, std::int32_t len);

  std::vector<std::uint8_t> buffer;
};

}  // namespace HarlGame
