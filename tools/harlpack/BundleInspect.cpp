/*
 * Prints what a bundle or a checksum list holds, as text for a person to read. InspectBundle maps
 * the file, parses its table of contents and decodes the payloads it can describe straight from
 * the mapping; one that fails to decode is reported in place and the listing goes on.
 * PrintChecksumList first walks the raw bytes to check that they form whole records and only then
 * hands them to AssetBundleMD5Infos. A file that cannot be opened or parsed ends in
 * std::runtime_error.
 */
#include "BundleInspect.h"

#include "engine/assets/ShaderSource.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "assets/AssetBundleMD5Infos.h"
#include "assets/Utility.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/MappedFile.h"

namespace HarlPack {

namespace {

namespace fs = std::filesystem;
namespace Payloads = Engine::AssetPayloads;

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "-" : text;
}

// Keeps the mapping alive beside the table parsed from it, because the spans InspectBundle cuts
// point into file. offset is kept only for the printed summary.
struct OpenedFile {
  std::shared_ptr<const Engine::MappedFile> file;
  Engine::BundleFormat::Toc toc;
  std::uint64_t offset = 0;
};

OpenedFile Open(const fs::path& path, std::uint64_t offset) {
  // offset is where the bundle starts in the file. Positions in toc count from the start of the
  // Bytes() parsed here, so later code does not add offset again.
  auto mapped = Engine::MappedFile::Open(path.string(), offset);
  if (!mapped.file) throw std::runtime_error(fmt::format("{}: {}", path.generic_string(), mapped.error));
  auto parsed = Engine::BundleFormat::ParseToc(mapped.file->Bytes());
  if (!parsed.toc)
    throw std::runtime_error(fmt::format("{} (offset {}): {}", path.generic_string(), offset, parsed.error));
  return {std::move(mapped.file), std::move(*parsed.toc), offset};
}

// The host's reader forgives a cut-off last record (a download in flight); a file given to this command
// must be whole. Walks the records as the format lays them out and names the first thing that is not a
// record, so that a bundle or a text file passed by mistake is refused instead of listed as empty.
void CheckWholeChecksumList(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::size_t at = 0;
  // fail always throws, and the code below relies on that to stop. at is captured by reference, so
  // the message gives the position reached; for a wrong number that is just past its four bytes.
  auto fail = [&](std::size_t record, const std::string& what) {
    throw std::runtime_error(fmt::format("{} is not a checksum list: record {} (at byte {}) {}",
                                         file.generic_string(), record, at, what));
  };
  auto readInt = [&](std::size_t record, const char* field) {
    // at moves only after a check of the bytes left and so never passes bytes.size(); this
    // subtraction cannot wrap around.
    if (bytes.size() - at < 4) fail(record, fmt::format("ends inside its {}", field));
    // The lowest byte comes first: 05 01 00 00 is 261.
    const std::int32_t value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
        static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    at += 4;
    return value;
  };
  // `count` characters (UTF-16 code units) of UTF-8.
  auto readText = [&](std::size_t record, const char* field, std::int32_t count) {
    if (count < 0) fail(record, fmt::format("has a negative {} length {}", field, count));
    std::int64_t units = 0;
    // Lengths count UTF-16 units but the file holds UTF-8, so the end is found by decoding. A
    // four-byte sequence stands for a surrogate pair and counts as 2: "a" followed by one such
    // character is 3 units in 5 bytes.
    while (units < count) {
      if (at >= bytes.size()) fail(record, fmt::format("ends inside its {}", field));
      const std::uint8_t lead = bytes[at];
      // The high bits of the first byte give the sequence length: 1 for 0x41, 2 for 0xC3, 3 for
      // 0xE2, 4 for 0xF0. A continuation byte such as 0x80 fits none and gives 0, which is refused
      // below.
      const std::size_t length = lead < 0x80           ? 1
                                 : (lead >> 5) == 0x6  ? 2
                                 : (lead >> 4) == 0xE  ? 3
                                 : (lead >> 3) == 0x1E ? 4
                                                       : 0;
      if (length == 0 || bytes.size() - at < length)
        fail(record, fmt::format("has a {} that is not UTF-8", field));
      for (std::size_t i = 1; i < length; ++i) {
        if ((bytes[at + i] & 0xC0) != 0x80) fail(record, fmt::format("has a {} that is not UTF-8", field));
      }
      at += length;
      units += length == 4 ? 2 : 1;
    }
  };
  // The loop ends only on a record boundary; one to three stray bytes at the end make readInt
  // fail. An empty file has no records and passes.
  for (std::size_t record = 1; at < bytes.size(); ++record) {
    const std::int32_t nameLength = readInt(record, "name length");
    if (nameLength == 0) fail(record, "has an empty bundle name");
    // A unit takes at least one byte, so a larger count cannot be right. This catches text passed
    // by mistake: "abcd" read as a number is 1684234849. A negative length gets past this test and
    // is refused in readText.
    if (static_cast<std::int64_t>(nameLength) > static_cast<std::int64_t>(bytes.size() - at))
      fail(record, fmt::format("announces a name of {} characters, more than the file holds", nameLength));
    readText(record, "name", nameLength);
    const std::int32_t checksumLength = readInt(record, "checksum length");
    if (static_cast<std::int64_t>(checksumLength) > static_cast<std::int64_t>(bytes.size() - at))
      fail(record,
           fmt::format("announces a checksum of {} characters, more than the file holds", checksumLength));
    // Unlike the name, a checksum of length 0 is accepted.
    readText(record, "checksum", checksumLength);
    if (readInt(record, "size") < 0) fail(record, "has a negative size");
  }
}

}  // namespace

void InspectBundle(const fs::path& file, std::optional<std::uint64_t> offset, std::ostream& out) {
  OpenedFile opened;
  if (offset) {
    opened = Open(file, *offset);
  } else {
    // With no offset given, the start of the file is tried first, then the count that belongs to
    // the file name, which works only while the file keeps the name it was built under. A count of
    // 0 would repeat the first try, so the first error is passed on.
    try {
      opened = Open(file, 0);
    } catch (const std::runtime_error&) {
      const auto leading = HarlGame::AssetBundles::Utility::LeadingByteCount(file.filename().string());
      if (leading == 0) throw;
      opened = Open(file, static_cast<std::uint64_t>(leading));
    }
  }
  const auto& toc = opened.toc;
  fmt::print(out, "{}: bundle version {}, {} leading bytes, {} assets, {} data bytes\n",
             file.generic_string(), Engine::BundleFormat::kVersion, opened.offset, toc.assets.size(),
             toc.dataSize);
  auto slice = [&](std::uint64_t at, std::uint64_t size) {
    return opened.file->Bytes().subspan(static_cast<std::size_t>(toc.dataStart + at),
                                        static_cast<std::size_t>(size));
  };
  for (const auto& asset : toc.assets) {
    fmt::print(out, "  {}  {}  {} bytes\n", asset.name, Engine::AssetTypeName(asset.type), asset.size);
    for (const auto& sub : asset.subAssets) {
      // Each sub-asset is decoded as a sprite; sub.type is only printed.
      const auto sprite = Payloads::DecodeSprite(slice(sub.offset, sub.size));
      if (sprite.value) {
        fmt::print(out, "    {}  {}  rect {} {} {} {}  pivot {} {}\n", sub.name,
                   Engine::AssetTypeName(sub.type), sprite.value->x, sprite.value->y, sprite.value->width,
                   sprite.value->height, sprite.value->pivot.x, sprite.value->pivot.y);
      } else {
        fmt::print(out, "    {}  {}  damaged: {}\n", sub.name, Engine::AssetTypeName(sub.type), sprite.error);
      }
    }
    const auto payload = slice(asset.offset, asset.size);
    if (asset.type == Engine::AssetType::Mesh) {
      const auto mesh = Payloads::DecodeMesh(payload);
      if (!mesh.value) {
        fmt::print(out, "    damaged: {}\n", mesh.error);
        continue;
      }
      std::size_t triangles = 0;
      // Each list holds three indices per triangle, so 36 indices count as 12 triangles.
      for (const auto& list : mesh.value->subMeshes) triangles += list.size() / 3;
      fmt::print(out, "    {} vertices, {} triangles, {} sub-meshes{}{}\n", mesh.value->positions.size(),
                 triangles, mesh.value->subMeshes.size(), mesh.value->normals.empty() ? "" : ", normals",
                 mesh.value->uv.empty() ? "" : ", uv");
      continue;
    }
    if (asset.type == Engine::AssetType::Shader) {
      const auto parsed = Engine::ParseShaderSource(
          std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
      if (!parsed.value) {
        fmt::print(out, "    not a pass shader: {}\n", parsed.error);
        continue;
      }
      fmt::print(out, "    queue {}, {} passes\n", parsed.value->renderQueue, parsed.value->passes.size());
      for (const auto& pass : parsed.value->passes) {
        fmt::print(out, "      pass '{}'  blend {}  zwrite {}\n", pass.name, pass.blend ? "on" : "off",
                   pass.zWrite ? "on" : "off");
      }
      continue;
    }
    if (asset.type == Engine::AssetType::Material) {
      const auto material = Payloads::DecodeMaterial(payload);
      if (!material.value) {
        fmt::print(out, "    damaged: {}\n", material.error);
        continue;
      }
      fmt::print(out, "    shader {}\n", material.value->shader);
      for (const auto& property : material.value->properties) {
        if (property.kind == Payloads::MaterialPropertyKind::Texture) {
          fmt::print(out, "      {} texture {}\n", property.name, property.texture);
        } else {
          fmt::print(out, "      {} {} {} {} {}\n", property.name, property.value.x, property.value.y,
                     property.value.z, property.value.w);
        }
      }
      continue;
    }
    // Types without a branch above get only their summary line and sub-assets.
    if (asset.type != Engine::AssetType::AssetBundleManifest) continue;
    const auto manifest = Payloads::DecodeManifest(slice(asset.offset, asset.size));
    if (!manifest.value) {
      fmt::print(out, "    damaged: {}\n", manifest.error);
      continue;
    }
    for (const auto& bundle : manifest.value->bundles) {
      fmt::print(out, "    {}  hash {}\n      direct: {}\n      all:    {}\n", bundle.name,
                 bundle.hash.ToString(), Join(bundle.directDependencies), Join(bundle.allDependencies));
    }
  }
}

void PrintChecksumList(const fs::path& file, std::ostream& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.generic_string() + ": cannot be read");
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  CheckWholeChecksumList(file, bytes);
  const HarlGame::AssetBundles::AssetBundleMD5Infos list(bytes);
  // Two bundles near the 2147483647-byte limit would already overflow a 32-bit sum.
  std::int64_t total = 0;
  for (const std::string& name : list.m_AssetBundleMD5.Keys()) {
    const std::int32_t size = list.GetAssetBundleSize(name);
    fmt::print(out, "{}  {}  {}\n", name, list.GetAssetBundleMD5(name), size);
    total += size;
  }
  fmt::print(out, "{} bundles, {} bytes\n", list.m_AssetBundleMD5.Count(), total);
}

}  // namespace HarlPack
