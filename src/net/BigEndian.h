#pragma once
// Big-endian loads and stores of the wire's fixed-size integers: one unaligned load or store and a byte swap
// each (the compiler does not always merge byte-wise shuffling).
#include <bit>
#include <cstdint>
#include <cstring>

namespace HarlGame::Network {

template <class T>
T SwapToBigEndian(T value) noexcept {
  if constexpr (std::endian::native == std::endian::big || sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return __builtin_bswap16(value);
  } else if constexpr (sizeof(T) == 4) {
    return __builtin_bswap32(value);
  } else {
    return __builtin_bswap64(value);
  }
}

template <class T>
T LoadBigEndian(const std::uint8_t* bytes) noexcept {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return SwapToBigEndian(value);
}

template <class T>
void StoreBigEndian(std::uint8_t* bytes, T value) noexcept {
  value = SwapToBigEndian(value);
  std::memcpy(bytes, &value, sizeof value);
}

}  // namespace HarlGame::Network
