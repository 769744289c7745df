/*
 * Checks and copies native memory into the buffer's own bytes.
 */
#include "assets/LuaStringBuffer.h"

#include <cstring>
#include <string>

#include "engine/Errors.h"

namespace HarlGame {

LuaStringBuffer::LuaStringBuffer(const void* source, std::int32_t len) {
  if (len < 0) throw Engine::ArgumentError("LuaStringBuffer: negative length " + std::to_string(len));
  if (len > 0 && source == nullptr)
    throw Engine::ArgumentError("LuaStringBuffer: null address for " + std::to_string(len) + " bytes");
  buffer.resize(static_cast<std::size_t>(len));
  // The copy is skipped for zero bytes, because memcpy must not be given a null address even then.
  if (len > 0) std::memcpy(buffer.data(), source, buffer.size());
}

}  // namespace HarlGame
