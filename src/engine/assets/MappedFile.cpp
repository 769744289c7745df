#include "engine/assets/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (file->m_size == 0) {
    ::close(fd);
    return {file, {}};  // nothing to map; the caller sees zero bytes
  }
  // mmap wants a page-aligned file offset: map from the page that holds `offset`.
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t alignedOffset = offset - offset % page;
  file->m_mappingSize = static_cast<std::size_t>(fileSize - alignedOffset);
  void* mapping =
      ::mmap(nullptr, file->m_mappingSize, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(alignedOffset));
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
  file->m_data = file->m_bytes.data();
  file->m_size = file->m_bytes.size();
  return file;
}

MappedFile::~MappedFile() {
  if (m_mapping != nullptr) ::munmap(m_mapping, m_mappingSize);
}

}  // namespace Engine
