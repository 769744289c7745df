/*
 * Formats and throws the range error for the header's inline field reads.
 */
#include "net/ByteReader.h"

#include <fmt/format.h>

#include "engine/Errors.h"

namespace HarlGame::Network {

void ByteReader::ThrowOutside(std::size_t size, std::size_t offset, std::size_t length) {
  // With 2 of 10 bytes left, ReadInt32 reports 4, 8 and 10.
  throw Engine::OutOfRangeError(fmt::format(
      "ByteReader: {} byte(s) at offset {} lie outside the {} bytes taken", size, offset, length));
}

}  // namespace HarlGame::Network
