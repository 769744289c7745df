#pragma once
// The stored navigation mesh: the magic "HNAV", a u32 version (1), then one Detour tile as
// dtCreateNavMeshData makes it.
#include <cstdint>

namespace Engine::Nav {

inline constexpr char kNavMeshMagic[4] = {'H', 'N', 'A', 'V'};
inline constexpr std::uint32_t kNavMeshVersion = 1;
inline constexpr std::size_t kNavMeshHeaderSize = 8;

}  // namespace Engine::Nav
