#pragma once
// A 128-bit content hash (a bundle's, in the manifest). Printed as 32 lowercase hexadecimal digits.
#include <array>
#include <cstdint>
#include <string>

namespace Engine {

struct Hash128 {
  std::array<std::uint8_t, 16> bytes{};

  bool IsValid() const;  // false for the all-zero hash of an unknown bundle
  std::string ToString() const;
  bool operator==(const Hash128&) const = default;
};

}  // namespace Engine
