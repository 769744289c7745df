#pragma once
// What an open bundle is made of, apart from the engine object: the memory map, the parsed table of contents,
// and the decoding of one asset into plain data. Everything here is immutable or owned by one caller, so the
// background worker and the main thread can share a BundleContent freely. Internal to the asset loader.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/assets/AssetPayloads.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/MappedFile.h"

namespace Engine {

struct BundleContent {
  std::string path;
  std::shared_ptr<const MappedFile> file;
  BundleFormat::Toc toc;

  // A slice of the data section; the table of contents was validated, so it is always inside the file.
  std::span<const std::uint8_t> Slice(std::uint64_t offset, std::uint64_t size) const {
    return file->Bytes().subspan(static_cast<std::size_t>(toc.dataStart + offset),
                                 static_cast<std::size_t>(size));
  }
};

struct OpenedBundle {
  std::shared_ptr<const BundleContent> content;
  std::string error;  // why the file is not a bundle, when content is null
};

// Maps the file from `offset` and checks its table of contents. Any thread.
OpenedBundle OpenBundleContent(const std::string& path, std::uint64_t offset);
// The same over bytes at hand; `path` names the bundle in messages. Any thread.
OpenedBundle ReadBundleContent(const std::string& path, std::shared_ptr<const MappedFile> bytes);
// Whether ReadBundleContent costs no more than a hand-over to another thread: the header and table are in
// memory already (no wait for storage) and the table is small (about a hundred assets). Any thread.
bool ReadsCheaply(const MappedFile& bytes);

// Which object of a bundle: a main asset (sub < 0) or one of its sub-assets.
struct AssetSlot {
  std::size_t entry = 0;
  int sub = -1;
  bool operator==(const AssetSlot&) const = default;
};

// One asset decoded to plain data, ready to become an engine object on the main thread. Text assets, fonts
// and audio samples need no decoding: their bytes are taken from the map when the object is made.
struct PreparedAsset {
  AssetSlot slot;
  std::variant<std::monostate, AssetPayloads::TextureData, AssetPayloads::SpriteData,
               AssetPayloads::AudioHeader, AssetPayloads::ObjectNode, AssetPayloads::MaterialData,
               AssetPayloads::BehaviourTreeData, AssetPayloads::ManifestData, AssetPayloads::MeshData,
               std::string>
      data;
  std::string error;  // set when the payload is damaged
};

// Decodes the asset in `slot`. Any thread.
PreparedAsset PrepareAsset(const BundleContent& content, AssetSlot slot);

}  // namespace Engine
