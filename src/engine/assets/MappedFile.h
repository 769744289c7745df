#pragma once
// A read-only memory map of a file from a byte offset to its end (or bytes held in memory, FromBytes). Pages
// are read in only when touched, so taking a small slice of a large file costs a few pages of resident
// memory. The map stays valid as long as any shared owner holds it (loaded assets keep slices of it after
// their bundle is closed). Immutable once opened; any thread. A file must be replaced by renaming a new one
// over it, never rewritten in place while mapped: pages of a file truncated under the map cannot be read.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Engine {

class MappedFile {
 public:
  struct OpenResult {
    std::shared_ptr<const MappedFile> file;
    std::string error;  // set when file is null
  };
  static OpenResult Open(const std::string& path, std::uint64_t offset);
  // Bytes already in memory (a bundle made on the fly), held the same way.
  static std::shared_ptr<const MappedFile> FromBytes(std::vector<std::uint8_t> bytes);

  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The bytes from the offset to the end of the file.
  std::span<const std::uint8_t> Bytes() const { return {m_data, m_size}; }
  // How many of the first `limit` bytes are in memory already, counted from the start up to the first page
  // that is not: reading them waits for no storage. Bytes held in memory (FromBytes) always are.
  std::size_t ResidentPrefix(std::size_t limit) const;

 private:
  MappedFile() = default;

  void* m_mapping = nullptr;  // page-aligned start of the map
  std::size_t m_mappingSize = 0;
  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  std::vector<std::uint8_t> m_bytes;  // FromBytes only
};

}  // namespace Engine
