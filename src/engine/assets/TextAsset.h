#pragma once
// A text asset: the stored bytes of a file, unchanged (scripts, tables, the packed script archive). The bytes
// are a slice of the bundle's memory map, not a copy; the asset keeps the map alive, also after its bundle is
// closed without destroying it. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/assets/MappedFile.h"

namespace Engine {

class TextAsset final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::TextAsset;
  const char* TypeName() const override { return "TextAsset"; }
  AssetType Type() const override { return kAssetType; }

  std::span<const std::uint8_t> bytes() const { return m_bytes; }
  std::string_view text() const { return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()}; }

 private:
  friend class Object;
  TextAsset(std::string name, std::shared_ptr<const MappedFile> storage, std::span<const std::uint8_t> bytes)
      : Asset(std::move(name)), m_storage(std::move(storage)), m_bytes(bytes) {}

  std::shared_ptr<const MappedFile> m_storage;
  std::span<const std::uint8_t> m_bytes;
};

}  // namespace Engine
