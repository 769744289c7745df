#pragma once
// The bundle file container: header, table of contents, data section (docs/formats.md has the byte layout).
//
// ParseToc validates everything the table claims before anyone touches asset data: the magic and version,
// that the table is complete, that every asset and sub-asset slice lies inside the data section, that names
// are non-empty and unique (ignoring ASCII case, as lookups do), and that the file is exactly as long as the
// header says. After a successful parse every slice of the table can be taken from the bytes without further
// checks. WriteBundle is the inverse, used by the bundle builder. Pure functions; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/AssetType.h"

namespace Engine::BundleFormat {

inline constexpr std::array<std::uint8_t, 8> kMagic = {'H', 'A', 'R', 'L', 'B', 'N', 'D', 'L'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 32;

struct SubAssetEntry {
  std::string name;
  AssetType type = AssetType::Any;
  std::uint64_t offset = 0;  // relative to the data section
  std::uint64_t size = 0;
};

struct AssetEntry {
  std::string name;
  AssetType type = AssetType::Any;
  std::uint64_t offset = 0;  // relative to the data section
  std::uint64_t size = 0;
  std::vector<SubAssetEntry> subAssets;
};

struct Toc {
  std::vector<AssetEntry> assets;
  std::uint64_t dataStart = 0;  // position of the data section in the bundle bytes
  std::uint64_t dataSize = 0;
};

struct ParseResult {
  std::optional<Toc> toc;
  std::string error;  // why the bytes are not a bundle; empty on success
};

// `bytes` is the bundle without its leading bytes.
ParseResult ParseToc(std::span<const std::uint8_t> bytes);
// How many leading bytes ParseToc reads: the header and the table it declares, or the header alone when that
// is not a bundle's (never more than the bytes). Reads the header only.
std::size_t TableEnd(std::span<const std::uint8_t> bytes);

// Only a texture may carry sub-assets, and only sprites.
bool IsValidSubAsset(AssetType owner, AssetType sub);

struct SubAssetSource {
  std::string name;
  AssetType type = AssetType::Any;
  std::vector<std::uint8_t> data;
};

struct AssetSource {
  std::string name;
  AssetType type = AssetType::Any;
  std::vector<std::uint8_t> data;
  std::vector<SubAssetSource> subAssets;
};

// The bundle bytes for these assets, in this order (no leading bytes).
std::vector<std::uint8_t> WriteBundle(const std::vector<AssetSource>& assets);

}  // namespace Engine::BundleFormat
