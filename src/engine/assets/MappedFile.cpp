/*
 * Gives read access to the tail of a file through a memory map, or to a byte vector, behind one
 * shared object with a data pointer and a size. Open reports failure as a null file with an error
 * text. ResidentPrefix and the destructor tell the two forms apart by m_mapping, which stays null
 * for bytes in memory and for an empty tail.
 */
#include "engine/assets/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace Engine {

MappedFile::OpenResult MappedFile::Open(const std::string& path, std::uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {nullptr, fmt::format("cannot open the file ({})", std::generic_category().message(errno))};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {nullptr, "not a regular file"};
  }
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  if (offset > fileSize) {
    ::close(fd);
    return {nullptr, fmt::format("offset {} lies beyond the end of the file ({} bytes)", offset, fileSize)};
  }
  std::shared_ptr<MappedFile> file(new MappedFile());
  file->m_size = static_cast<std::size_t>(fileSize - offset);
  // An offset equal to the file size is accepted. It must return here, since mmap refuses the zero
  // length this gives on a page boundary.
  if (file->m_size == 0) {
    ::close(fd);
    return {file, {}};  // nothing to map; the caller sees zero bytes
  }
  // mmap wants a page-aligned file offset: map from the page that holds `offset`.
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, offset 5000 maps from 4096, and m_data starts 904 bytes into the map.
  const std::uint64_t alignedOffset = offset - offset % page;
  file->m_mappingSize = static_cast<std::size_t>(fileSize - alignedOffset);
  void* mapping =
      ::mmap(nullptr, file->m_mappingSize, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(alignedOffset));
  // Saved first, because close may overwrite errno.
  const int mapError = errno;
  ::close(fd);  // the map keeps its own reference to the file
  if (mapping == MAP_FAILED)
    return {nullptr, fmt::format("cannot map the file ({})", std::generic_category().message(mapError))};
  file->m_mapping = mapping;
  file->m_data = static_cast<const std::uint8_t*>(mapping) + (offset - alignedOffset);
  return {file, {}};
}

std::shared_ptr<const MappedFile> MappedFile::FromBytes(std::vector<std::uint8_t> bytes) {
  std::shared_ptr<MappedFile> file(new MappedFile());
  file->m_bytes = std::move(bytes);
  // Taken after the move, so that it points into the buffer this object owns.
  file->m_data = file->m_bytes.data();
  file->m_size = file->m_bytes.size();
  return file;
}

std::size_t MappedFile::ResidentPrefix(std::size_t limit) const {
  const std::size_t wanted = std::min(m_size, limit);
  if (m_mapping == nullptr) return wanted;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto lead = static_cast<std::size_t>(m_data - static_cast<const std::uint8_t*>(m_mapping));
  // mincore needs a page-aligned start, so the scan runs from the start of the map and counts the
  // lead bytes in.
  const std::size_t end = lead + wanted;
  unsigned char states[64];  // one per page, bit 0 set when the page is in memory
  const std::size_t stride = sizeof states * page;
  for (std::size_t at = 0; at < end; at += stride) {
    const std::size_t length = std::min(end - at, stride);
    if (::mincore(static_cast<std::uint8_t*>(m_mapping) + at, length, states) != 0) return 0;
    const std::size_t count = (length + page - 1) / page;
    const auto missing =
        std::find_if(states, states + count, [](unsigned char state) { return (state & 1) == 0; });
    if (missing != states + count) {
      const std::size_t residentEnd = at + static_cast<std::size_t>(missing - states) * page;
      // With 4096-byte pages, a lead of 904 and page 2 missing, 8192 - 904 = 7288 bytes are
      // resident. If page 0 is missing the result is 0.
      return residentEnd > lead ? residentEnd - lead : 0;
    }
  }
  return wanted;
}

MappedFile::~MappedFile() {
  if (m_mapping != nullptr) ::munmap(m_mapping, m_mappingSize);
}

}  // namespace Engine
