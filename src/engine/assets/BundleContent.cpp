/*
 * Turns a bundle file into a shared, read-only BundleContent and decodes its assets to plain data.
 * OpenBundleContent maps the file and hands the map to ReadBundleContent, which parses the table;
 * PrepareAsset then uses a slot's entry in that table to slice the map and pick a decoder.
 * Failures travel as error text in the returned struct, with the content or payload left empty.
 */
#include "engine/assets/BundleContent.h"

#include <algorithm>

namespace Engine {

OpenedBundle OpenBundleContent(const std::string& path, std::uint64_t offset) {
  auto mapped = MappedFile::Open(path, offset);
  if (!mapped.file) return {nullptr, std::move(mapped.error)};
  return ReadBundleContent(path, std::move(mapped.file));
}

OpenedBundle ReadBundleContent(const std::string& path, std::shared_ptr<const MappedFile> bytes) {
  auto parsed = BundleFormat::ParseToc(bytes->Bytes());
  if (!parsed.toc) return {nullptr, std::move(parsed.error)};
  auto content = std::make_shared<BundleContent>();
  content->path = path;
  content->file = std::move(bytes);
  content->toc = std::move(*parsed.toc);
  return {std::move(content), {}};
}

bool ReadsCheaply(const MappedFile& bytes) {
  // 4096 table bytes over 100 assets give about 41 each: 23 fixed bytes (name length 2, type 1,
  // offset 8, size 8, sub-asset count 4) and a name of 18.
  constexpr std::size_t kCheapEnd = BundleFormat::kHeaderSize + 4 * 1024;  // a table of about 100 assets
  // One look at the pages that a cheap table would span; the header is read only when it is in memory.
  const std::size_t resident = bytes.ResidentPrefix(kCheapEnd);
  // TableEnd reads the header, so the header must be resident first, or this check would itself
  // wait for storage. A file of 10 bytes needs just those 10.
  if (resident < std::min(bytes.Bytes().size(), BundleFormat::kHeaderSize)) return false;
  const std::size_t end = BundleFormat::TableEnd(bytes.Bytes());
  return end <= kCheapEnd && end <= resident;
}

namespace {

// T selects the variant's alternative; after a failed decode `data` stays monostate and only the
// error is set.
template <class T>
void Take(PreparedAsset& prepared, AssetPayloads::Decoded<T> decoded) {
  if (decoded.value) {
    prepared.data = std::move(*decoded.value);
  } else {
    prepared.error = std::move(decoded.error);
  }
}

}  // namespace

PreparedAsset PrepareAsset(const BundleContent& content, AssetSlot slot) {
  PreparedAsset prepared;
  prepared.slot = slot;
  const auto& entry = content.toc.assets[slot.entry];
  // Sub-assets need no switch on their type: ParseToc accepts none but sprites.
  if (slot.sub >= 0) {
    const auto& sub = entry.subAssets[static_cast<std::size_t>(slot.sub)];
    Take(prepared, AssetPayloads::DecodeSprite(content.Slice(sub.offset, sub.size)));
    return prepared;
  }
  const auto bytes = content.Slice(entry.offset, entry.size);
  switch (entry.type) {
    case AssetType::Texture2D:
      Take(prepared, AssetPayloads::DecodeTexture(bytes));
      break;
    case AssetType::AudioClip:
      Take(prepared, AssetPayloads::DecodeAudioHeader(bytes));
      break;
    case AssetType::GameObject:
      Take(prepared, AssetPayloads::DecodeObject(bytes));
      break;
    case AssetType::Material:
      Take(prepared, AssetPayloads::DecodeMaterial(bytes));
      break;
    case AssetType::Mesh:
      Take(prepared, AssetPayloads::DecodeMesh(bytes));
      break;
    case AssetType::BehaviourTree:
      Take(prepared, AssetPayloads::DecodeBehaviourTree(bytes));
      break;
    case AssetType::AssetBundleManifest:
      Take(prepared, AssetPayloads::DecodeManifest(bytes));
      break;
    case AssetType::Shader:
      prepared.data = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      break;
    default:  // text assets and fonts are taken from the map as they are; scenes are not loaded as assets
      break;
  }
  return prepared;
}

}  // namespace Engine
