/*
 * Turns checksum-list bytes into the map from name to entry and back. The constructor reads record
 * after record through a bounds-checked reader; Records builds the same layout in memory for both
 * the full rewrite and the append, which differ only in how the file is opened. Lengths count
 * UTF-16 units on both sides although the text is UTF-8, so reader and writer must change
 * together. Lookups and updates work on the map alone and touch no file.
 */
#include "assets/AssetBundleMD5Infos.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <utf8.h>

#include "engine/Errors.h"

namespace HarlGame::AssetBundles {

namespace {

// Reads the records of a checksum list; nothing here reads past the end of the data.
class RecordReader {
 public:
  explicit RecordReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  bool AtEnd() const { return m_position == m_bytes.size(); }
  std::size_t Position() const { return m_position; }

  std::optional<std::int32_t> Int32() {
    // The subtraction cannot wrap, since m_position never passes the size. A short read leaves the
    // position where it was.
    if (m_bytes.size() - m_position < 4) return std::nullopt;
    std::uint32_t value = 0;
    // Lowest byte first, whatever the machine's byte order: 2C 01 00 00 gives 0x2C + 0x01 * 256 =
    // 300. FF FF FF FF becomes -1 in the final cast, which CheckLength refuses as a length.
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(m_bytes[m_position + i]) << (8 * i);
    m_position += 4;
    return static_cast<std::int32_t>(value);
  }

  // Decodes `count` UTF-16 code units' worth of characters; none when the data ends first. An invalid byte
  // decodes to U+FFFD and counts as one character.
  std::optional<std::string> Characters(std::int32_t count) {
    std::string text;
    std::int32_t units = 0;
    while (units < count) {
      if (AtEnd()) return std::nullopt;
      const auto start = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position);
      auto it = start;
      try {
        const std::uint32_t codePoint = utf8::next(it, m_bytes.end());
        text.append(start, it);
        // A character above U+FFFF takes two UTF-16 units but four bytes: with a count of 3, "a"
        // plus one such character ends the loop after five bytes.
        units += codePoint > 0xFFFF ? 2 : 1;
        m_position += static_cast<std::size_t>(it - start);
      } catch (const utf8::exception&) {
        // Nothing has been appended or moved when next throws. Stepping on by a single byte lets
        // decoding resume at the following one; a sequence cut off by the end of the data lands
        // here too.
        utf8::append(char32_t{0xFFFD}, std::back_inserter(text));
        units += 1;
        m_position += 1;
      }
    }
    return text;
  }

 private:
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_position = 0;
};

std::int32_t Utf16Length(const std::string& text) {
  // The names and checksums in use are ASCII, one unit per byte: no copy to count them.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return static_cast<std::int32_t>(text.size());
  // utf8to16 throws on invalid UTF-8, so a repaired copy is made just for counting. A name like
  // "é.ab" has 5 bytes but a length of 4.
  std::string valid;
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  return static_cast<std::int32_t>(utf8::utf8to16(valid).size());
}

// The position passed in lies just behind the length field, so 4 is taken off to report where the
// field begins: a length in bytes 20 to 23 is reported at byte 20. Zero is allowed and gives an
// empty text.
void CheckLength(std::int32_t length, const char* field, std::size_t position) {
  if (length < 0) {
    throw Engine::OutOfRangeError(
        fmt::format("checksum list: negative {} length {} at byte {}", field, length, position - 4));
  }
}

}  // namespace

AssetBundleMD5Infos::AssetBundleMD5Infos(std::span<const std::uint8_t> abMd5_infos) {
  RecordReader reader(abMd5_infos);
  // Every early return below drops a record that the data cuts short.
  while (!reader.AtEnd()) {
    // Set before any of the record is read, so each early return leaves it at the start of the cut
    // record; only a loop that ends at a record boundary clears it.
    m_cutAt = reader.Position();
    const auto nameLength = reader.Int32();
    if (!nameLength) return;
    CheckLength(*nameLength, "name", reader.Position());
    auto name = reader.Characters(*nameLength);
    if (!name) return;
    const auto md5Length = reader.Int32();
    if (!md5Length) return;
    CheckLength(*md5Length, "checksum", reader.Position());
    auto md5 = reader.Characters(*md5Length);
    if (!md5) return;
    const auto size = reader.Int32();
    if (!size) return;
    m_AssetBundleMD5.Set(*name, std::make_shared<AssetBundleMD5>(std::move(*md5), *size));
  }
  m_cutAt.reset();
}

// Each record is laid out as the constructor reads it: a 5-letter ASCII name with a 32-character
// checksum takes 4 + 5 + 4 + 32 + 4 = 49 bytes.
std::string AssetBundleMD5Infos::Records(std::span<const std::string> names) const {
  std::string bytes;
  auto int32 = [&bytes](std::int32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i)));
  };
  for (const std::string& name : names) {
    const auto& entry = m_AssetBundleMD5[name];
    int32(Utf16Length(name));
    bytes += name;
    int32(Utf16Length(entry->m_MD5));
    bytes += entry->m_MD5;
    int32(entry->m_Size);
  }
  return bytes;
}

namespace {

void WriteRecords(const std::string& filePath, const std::string& bytes, std::ios::openmode mode) {
  // Binary mode keeps platforms that translate line ends from altering length or size bytes that
  // equal a line feed.
  std::ofstream file(filePath, std::ios::binary | mode);
  if (!file)
    throw Engine::Error(fmt::format("cannot create the checksum list '{}': {}", filePath,
                                    std::generic_category().message(errno)));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes what is still buffered, and a failing close loses data as surely as a failing write.
  file.close();
  // A failed write leaves the stream's error state set and closing does not clear it, so this one
  // test covers both.
  if (!file)
    throw Engine::Error(fmt::format("cannot write the checksum list '{}': {}", filePath,
                                    std::generic_category().message(errno)));
}

}  // namespace

// Appending can leave several records for one name in the file; this rewrite leaves one per name.
void AssetBundleMD5Infos::SerializeToFile(const std::string& filePath) const {
  WriteRecords(filePath, Records(m_AssetBundleMD5.Keys()), std::ios::trunc);
}

// With no names nothing is written, yet a missing file is still created.
void AssetBundleMD5Infos::AppendToFile(const std::string& filePath,
                                       std::span<const std::string> names) const {
  WriteRecords(filePath, Records(names), std::ios::app);
}

// Changes the list in memory only; the file follows when one of the two writers above is called.
void AssetBundleMD5Infos::AddAssetBundleMD5(const std::string& abName, const std::string& md5,
                                            std::int32_t size) {
  std::shared_ptr<AssetBundleMD5> entry;
  if (m_AssetBundleMD5.TryGetValue(abName, entry)) {
    entry->m_MD5 = md5;
    entry->m_Size = size;
  } else {
    m_AssetBundleMD5.Add(abName, std::make_shared<AssetBundleMD5>(md5, size));
  }
}

// An empty result can also come from an entry whose checksum text is empty, just as a size of 0
// can be a stored one.
std::string AssetBundleMD5Infos::GetAssetBundleMD5(const std::string& abName) const {
  std::shared_ptr<AssetBundleMD5> entry;
  return m_AssetBundleMD5.TryGetValue(abName, entry) ? entry->m_MD5 : std::string();
}

std::int32_t AssetBundleMD5Infos::GetAssetBundleSize(const std::string& abName) const {
  std::shared_ptr<AssetBundleMD5> entry;
  return m_AssetBundleMD5.TryGetValue(abName, entry) ? entry->m_Size : 0;
}

}  // namespace HarlGame::AssetBundles
