/*
 * Tests a hash for a non-zero byte and prints it high half-byte first, so the byte 0x0A becomes
 * "0a".
 */
#include "engine/assets/Hash128.h"

#include <algorithm>

namespace Engine {

bool Hash128::IsValid() const {
  return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
}

std::string Hash128::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

}  // namespace Engine
