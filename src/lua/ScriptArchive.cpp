#include "lua/ScriptArchive.h"

#include <utf8.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "lua/Lzma.h"
#include "lua/Xxtea.h"

namespace HarlGame {
namespace {

constexpr std::size_t kLengthFieldSize = 4;

std::int32_t ReadI32(const std::uint8_t* p) {
  const std::uint32_t value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                              static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(value);
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(), [](char expected, std::uint8_t actual) {
           return static_cast<std::uint8_t>(expected) == actual;
         });
}

// Walks a block whose bytes past `decoded` are zero up to `blockSize`. Names and data keep only bytes
// the stream produced: a part that runs into the zero tail is cut where the decoded bytes end (the cursor
// still moves past it), so a length field claiming gigabytes costs only what was really decoded.
class RecordCursor {
 public:
  RecordCursor(std::span<const std::uint8_t> decoded, std::size_t blockSize)
      : m_decoded(decoded.first(std::min(decoded.size(), blockSize))), m_blockSize(blockSize) {}

  std::size_t Left() const { return m_blockSize - m_pos; }
  bool InZeroTail() const { return m_pos >= m_decoded.size(); }

  // Nothing when fewer than 4 bytes are left: the block ends there.
  std::optional<std::int32_t> ReadLength(const char* field) {
    if (Left() < kLengthFieldSize) return std::nullopt;
    std::uint8_t bytes[kLengthFieldSize];
    CopyOut(bytes, kLengthFieldSize);
    const std::int32_t value = ReadI32(bytes);
    if (value < 0) {
      throw ScriptArchiveError("script archive: negative " + std::string(field) + " " +
                               std::to_string(value) + " at offset " +
                               std::to_string(m_pos - kLengthFieldSize) + " of the record block");
    }
    return value;
  }

  // `characters` counts UTF-16 units. A byte that does not start a valid UTF-8 sequence is one character
  // of its own, so damaged names still advance the cursor predictably.
  std::string ReadName(std::int32_t characters) {
    std::string name;
    std::int64_t left = characters;
    while (left > 0 && Left() > 0) {
      if (InZeroTail()) {
        m_pos += std::min<std::size_t>(static_cast<std::size_t>(left), Left());
        break;
      }
      auto it = m_decoded.begin() + static_cast<std::ptrdiff_t>(m_pos);
      std::uint32_t codePoint = 0;
      std::size_t length = 1;
      // utfcpp's validating step, which reports instead of throwing: damaged names are not exceptional here.
      if (utf8::internal::validate_next(it, m_decoded.end(), codePoint) == utf8::internal::UTF8_OK) {
        length = static_cast<std::size_t>(it - (m_decoded.begin() + static_cast<std::ptrdiff_t>(m_pos)));
        left -= codePoint > 0xFFFF ? 2 : 1;
      } else {
        left -= 1;
      }
      name.append(reinterpret_cast<const char*>(m_decoded.data() + m_pos), length);
      m_pos += length;
    }
    return name;
  }

  std::vector<std::uint8_t> ReadData(std::int32_t length) {
    const std::size_t span = std::min<std::size_t>(static_cast<std::size_t>(length), Left());
    std::vector<std::uint8_t> data(DecodedAhead(span));
    CopyOut(data.data(), data.size());
    m_pos += span - data.size();
    return data;
  }

 private:
  // Copies `count` bytes from the cursor (zeros past the decoded part) and advances.
  // How many of the next `count` bytes the stream really produced.
  std::size_t DecodedAhead(std::size_t count) const {
    return InZeroTail() ? 0 : std::min(count, m_decoded.size() - m_pos);
  }

  void CopyOut(std::uint8_t* out, std::size_t count) {
    const std::size_t real = DecodedAhead(count);
    if (real > 0) std::copy_n(m_decoded.begin() + static_cast<std::ptrdiff_t>(m_pos), real, out);
    std::fill_n(out + real, count - real, std::uint8_t{0});
    m_pos += count;
  }

  std::span<const std::uint8_t> m_decoded;
  std::size_t m_blockSize;
  std::size_t m_pos = 0;
};

}  // namespace

void ReadScriptRecords(std::span<const std::uint8_t> decoded, std::size_t blockSize,
                       ScriptDictionary& scripts) {
  RecordCursor cursor(decoded, blockSize);
  for (;;) {
    if (cursor.InZeroTail()) {
      // Only zeros are left: every further 8 bytes are one more record with an empty name and no data.
      if (cursor.Left() >= 2 * kLengthFieldSize)
        scripts.insert_or_assign(std::string(), std::vector<std::uint8_t>());
      return;
    }
    const std::optional<std::int32_t> nameLength = cursor.ReadLength("name length");
    if (!nameLength) return;
    std::string name = cursor.ReadName(*nameLength);
    const std::optional<std::int32_t> dataLength = cursor.ReadLength("data length");
    if (!dataLength) return;
    scripts.insert_or_assign(std::move(name), cursor.ReadData(*dataLength));
  }
}

void ReadScriptArchive(std::span<const std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                       ScriptDictionary& scripts) {
  if (archive.size() < kLengthFieldSize) {
    throw ScriptArchiveError("script archive of " + std::to_string(archive.size()) +
                             " bytes is too short to hold its 4-byte plain size");
  }
  const std::int32_t plainSize = ReadI32(archive.data());
  if (plainSize < 0) {
    throw ScriptArchiveError("script archive declares a negative plain size " + std::to_string(plainSize));
  }
  std::span<const std::uint8_t> payload = archive.subspan(kLengthFieldSize);

  // A payload without the marker is taken as plain LZMA even when enciphering is on.
  std::vector<std::uint8_t> deciphered;
  if (cipher.enabled && StartsWith(payload, cipher.sign)) {
    std::optional<std::vector<std::uint8_t>> plain =
        Xxtea::Decrypt(payload.subspan(cipher.sign.size()), cipher.key);
    if (!plain) throw ScriptArchiveError("script archive does not decipher: wrong key or damaged data");
    deciphered = std::move(*plain);
    payload = deciphered;
  }

  std::vector<std::uint8_t> block;
  try {
    block = Lzma::DecodeAlone(payload, static_cast<std::size_t>(plainSize));
  } catch (const Lzma::DecodeError& error) {
    if (error.kind() == Lzma::DecodeError::Kind::OutputTooLarge) {
      throw ScriptArchiveError("script archive holds more data than its plain size of " +
                               std::to_string(plainSize) + " bytes: " + error.what());
    }
    throw ScriptArchiveError(std::string("script archive: ") + error.what());
  }
  std::vector<std::uint8_t>().swap(deciphered);  // the payload is no longer needed while the table fills

  ReadScriptRecords(block, static_cast<std::size_t>(plainSize), scripts);
}

}  // namespace HarlGame
