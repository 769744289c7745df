#pragma once
// A checksum list ("assetbundlemd5.txt"): bundle name -> AssetBundleMD5, names compared exactly, enumerated
// in the order they were first added. Entries are added or updated, never removed; an update changes the
// existing AssetBundleMD5 in place, so every holder of it sees the change.
//
// File format (docs/formats.md): records with no header, count or terminator, each
//   int32 N, N characters of the name in UTF-8, int32 M, M characters of the checksum in UTF-8, int32 size
// (little-endian; lengths count UTF-16 code units, which equal bytes for the ASCII names and hexadecimal
// checksums in use). Reading: a record that the data cuts short, including one whose length announces more
// characters than remain, is dropped silently with everything before it kept; a negative length raises
// Engine::OutOfRangeError and no list is made; the last record of a name wins.
//
// Thread rules: main thread only; no locking.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/AssetBundleMD5.h"
#include "core/HarlDictionary.h"

namespace HarlGame::AssetBundles {

class AssetBundleMD5Infos {
 public:
  // The empty list (the file's bytes are absent).
  AssetBundleMD5Infos() = default;
  // The list in a checksum-list file's bytes.
  explicit AssetBundleMD5Infos(std::span<const std::uint8_t> abMd5_infos);

  // Writes every entry in list order, replacing the file; the folder must exist. Raises Engine::Error when
  // the file cannot be written.
  void SerializeToFile(const std::string& filePath) const;
  // Appends the records of `names` (entries of this list) to the file, made when missing. Since the last
  // record of a name wins, the file then reads as what it held updated by these entries; a process killed
  // while appending leaves a last record cut short, which reading drops. Raises Engine::Error when the
  // file cannot be written.
  void AppendToFile(const std::string& filePath, std::span<const std::string> names) const;
  void AddAssetBundleMD5(const std::string& abName, const std::string& md5, std::int32_t size);
  // "" when the list has no entry for the name.
  std::string GetAssetBundleMD5(const std::string& abName) const;
  // 0 when the list has no entry for the name.
  std::int32_t GetAssetBundleSize(const std::string& abName) const;

  // Where the reader dropped a record that the data cut short (the byte it began at); empty when the data
  // ended at a record boundary. A downloaded list that was cut is not to be installed.
  std::optional<std::size_t> CutAt() const { return m_cutAt; }

  HarlDictionary<std::string, std::shared_ptr<AssetBundleMD5>> m_AssetBundleMD5;

 private:
  std::string Records(std::span<const std::string> names) const;

  std::optional<std::size_t> m_cutAt;
};

}  // namespace HarlGame::AssetBundles
