/*
 * Reads and writes the bundle container: a 32-byte header, the table of contents and the data
 * section, back to back. ParseToc checks the header's sizes against the bytes at hand before it
 * walks the table, and stops at the first fault with a message. WriteBundle lays out the same
 * fields in the same order, so a change to the layout must be made in both, and in the header
 * position that TableEnd reads.
 */
#include "engine/assets/BundleFormat.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/AsciiText.h"
#include "engine/assets/ByteIO.h"

namespace Engine::BundleFormat {

namespace {

// A u16 length and that many bytes; names are short.
std::string ReadName(ByteIO::ByteReader& reader) {
  // On truncated input the name comes back empty and the reader latches its failure, so callers
  // test Failed() before they test for an empty name.
  const std::uint16_t length = reader.U16();
  const auto bytes = reader.Bytes(length);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteName(ByteIO::ByteWriter& writer, const std::string& name) {
  writer.U16(static_cast<std::uint16_t>(name.size()));
  writer.Bytes({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
}

// Subtracts rather than adds, because offset + size could wrap around 64 bits. With 100 data
// bytes, offset 90 and size 20 fail since only 10 remain; offset 100 with size 0 passes.
bool SliceFits(std::uint64_t offset, std::uint64_t size, std::uint64_t dataSize) {
  return offset <= dataSize && size <= dataSize - offset;
}

}  // namespace

bool IsValidSubAsset(AssetType owner, AssetType sub) {
  return owner == AssetType::Texture2D && sub == AssetType::Sprite;
}

ParseResult ParseToc(std::span<const std::uint8_t> bytes) {
  auto fail = [](std::string error) { return ParseResult{std::nullopt, std::move(error)}; };
  if (bytes.size() < kHeaderSize) {
    return fail(fmt::format("file too small for a bundle header ({} bytes)", bytes.size()));
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    return fail("wrong magic: not a bundle file, or opened at the wrong offset");
  }
  // The 24 bytes after the magic: version 4, asset count 4, table size 8, data size 8. The length
  // check above means these reads cannot fail.
  ByteIO::ByteReader header(bytes.subspan(kMagic.size(), kHeaderSize - kMagic.size()));
  const std::uint32_t version = header.U32();
  const std::uint32_t assetCount = header.U32();
  const std::uint64_t tocSize = header.U64();
  const std::uint64_t dataSize = header.U64();
  if (version != kVersion) {
    return fail(
        fmt::format("unsupported bundle version {} (this engine reads version {})", version, kVersion));
  }
  const std::uint64_t available = bytes.size() - kHeaderSize;
  if (tocSize > available) {
    return fail(
        fmt::format("table of contents is truncated ({} bytes declared, {} present)", tocSize, available));
  }
  // The table size must be bounded before this subtraction, or it could wrap. In a 132-byte bundle
  // with a 40-byte table, 100 bytes follow the header, so it must declare 60 data bytes, and the
  // data section starts at 72.
  if (dataSize != available - tocSize) {
    return fail(fmt::format("size mismatch: the header declares {} data bytes, the file holds {}", dataSize,
                            available - tocSize));
  }

  Toc toc;
  toc.dataStart = kHeaderSize + tocSize;
  toc.dataSize = dataSize;
  ByteIO::ByteReader reader(bytes.subspan(kHeaderSize, static_cast<std::size_t>(tocSize)));
  std::unordered_set<std::string> names;
  // The counts come from the file, so no memory is reserved from them: a count that is too large
  // runs the reader out of bytes, and parsing ends there with an error.
  for (std::uint32_t i = 0; i < assetCount; ++i) {
    AssetEntry entry;
    entry.name = ReadName(reader);
    const std::uint8_t type = reader.U8();
    entry.offset = reader.U64();
    entry.size = reader.U64();
    const std::uint32_t subCount = reader.U32();
    if (reader.Failed())
      return fail(fmt::format("table of contents is truncated at asset {} of {}", i + 1, assetCount));
    if (entry.name.empty()) return fail(fmt::format("asset {} has an empty name", i + 1));
    if (!IsStoredAssetType(type))
      return fail(fmt::format("asset '{}' has an unknown type code {}", entry.name, type));
    entry.type = static_cast<AssetType>(type);
    if (!SliceFits(entry.offset, entry.size, dataSize)) {
      return fail(fmt::format("asset '{}' (offset {}, size {}) lies outside the data section ({} bytes)",
                              entry.name, entry.offset, entry.size, dataSize));
    }
    // Names are compared in lower case but stored as written, so 'Hero' and 'hero' collide.
    if (!names.insert(Ascii::Lowered(entry.name)).second)
      return fail(fmt::format("duplicate asset name '{}'", entry.name));
    for (std::uint32_t s = 0; s < subCount; ++s) {
      SubAssetEntry sub;
      sub.name = ReadName(reader);
      const std::uint8_t subType = reader.U8();
      sub.offset = reader.U64();
      sub.size = reader.U64();
      if (reader.Failed())
        return fail(fmt::format("table of contents is truncated in the sub-assets of '{}'", entry.name));
      if (sub.name.empty()) return fail(fmt::format("a sub-asset of '{}' has an empty name", entry.name));
      if (!IsStoredAssetType(subType) || !IsValidSubAsset(entry.type, static_cast<AssetType>(subType))) {
        return fail(
            fmt::format("sub-asset '{}' of '{}' has an invalid type code {}", sub.name, entry.name, subType));
      }
      sub.type = static_cast<AssetType>(subType);
      if (!SliceFits(sub.offset, sub.size, dataSize)) {
        return fail(fmt::format(
            "sub-asset '{}' of '{}' (offset {}, size {}) lies outside the data section ({} bytes)", sub.name,
            entry.name, sub.offset, sub.size, dataSize));
      }
      entry.subAssets.push_back(std::move(sub));
    }
    toc.assets.push_back(std::move(entry));
  }
  // An asset count that is too small shows up here, as unread table bytes.
  if (!reader.AtEnd()) return fail("table of contents has bytes after its last asset");
  return ParseResult{std::move(toc), {}};
}

std::size_t TableEnd(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
    return std::min(bytes.size(), kHeaderSize);
  // The table's size follows the magic, the version and the asset count.
  const std::uint64_t tocSize = ByteIO::ByteReader(bytes.subspan(kMagic.size() + 8, 8)).U64();
  // The declared size is capped before the addition, so a huge value can neither overflow nor
  // point past the end. With 50 bytes and a declared table of 1000, the result is 32 + 18 = 50.
  return static_cast<std::size_t>(kHeaderSize + std::min<std::uint64_t>(tocSize, bytes.size() - kHeaderSize));
}

std::vector<std::uint8_t> WriteBundle(const std::vector<AssetSource>& assets) {
  ByteIO::ByteWriter toc;
  ByteIO::ByteWriter data;
  for (const AssetSource& asset : assets) {
    WriteName(toc, asset.name);
    toc.U8(static_cast<std::uint8_t>(asset.type));
    // Each offset is taken before its bytes are appended. A first asset of 10 bytes with a sprite
    // of 4 gives offsets 0 and 10, and the next asset starts at 14.
    toc.U64(data.Size());
    toc.U64(asset.data.size());
    data.Bytes(asset.data);
    toc.U32(static_cast<std::uint32_t>(asset.subAssets.size()));
    for (const SubAssetSource& sub : asset.subAssets) {
      WriteName(toc, sub.name);
      toc.U8(static_cast<std::uint8_t>(sub.type));
      toc.U64(data.Size());
      toc.U64(sub.data.size());
      data.Bytes(sub.data);
    }
  }
  ByteIO::ByteWriter out;
  out.Bytes(kMagic);
  out.U32(kVersion);
  out.U32(static_cast<std::uint32_t>(assets.size()));
  out.U64(toc.Size());
  out.U64(data.Size());
  out.Bytes(toc.Data());
  out.Bytes(data.Data());
  return out.Take();
}

}  // namespace Engine::BundleFormat
