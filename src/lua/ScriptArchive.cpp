#include "lua/ScriptArchive.h"

#include <sys/mman.h>
#include <unistd.h>
#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "lua/Lzma.h"
#include "lua/Xxtea.h"

namespace HarlGame {
namespace {

constexpr std::size_t kLengthFieldSize = 4;
// A declared record block larger than this many times the stream is not allocated ahead on trust.
constexpr std::size_t kBelievableRatio = 1024;
// Output between two releases of consumed input.
constexpr std::size_t kOutputStep = 4 << 20;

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

  // A view of the data's decoded bytes.
  std::span<const std::uint8_t> ReadData(std::int32_t length) {
    const std::size_t span = std::min<std::size_t>(static_cast<std::size_t>(length), Left());
    const std::span<const std::uint8_t> data =
        m_decoded.subspan(InZeroTail() ? 0 : m_pos, DecodedAhead(span));
    m_pos += span;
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

// Appends the block's records to `out`; a negative length throws after the records before it.
void ParseRecords(const std::shared_ptr<const void>& owner, std::span<const std::uint8_t> decoded,
                  std::size_t blockSize, std::vector<std::pair<std::string, ScriptBytes>>& out) {
  RecordCursor cursor(decoded, blockSize);
  for (;;) {
    if (cursor.InZeroTail()) {
      // Only zeros are left: every further 8 bytes are one more record with an empty name and no data.
      if (cursor.Left() >= 2 * kLengthFieldSize) out.emplace_back(std::string(), ScriptBytes());
      return;
    }
    const std::optional<std::int32_t> nameLength = cursor.ReadLength("name length");
    if (!nameLength) return;
    std::string name = cursor.ReadName(*nameLength);
    const std::optional<std::int32_t> dataLength = cursor.ReadLength("data length");
    if (!dataLength) return;
    out.emplace_back(std::move(name), ScriptBytes(owner, cursor.ReadData(*dataLength)));
  }
}

[[noreturn]] void ThrowDecodeError(const Lzma::DecodeError& error, std::size_t plainSize);

// The archive's bytes in a private anonymous mapping of their own, so that the part the LZMA decoder has
// consumed can be given back to the system page by page while the record block fills.
class ReleasableBytes {
 public:
  explicit ReleasableBytes(std::span<const std::uint8_t> bytes) : m_size(bytes.size()) {
    if (m_size == 0) return;
    void* base = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
      throw ScriptArchiveError("script archive: no memory for its " + std::to_string(m_size) + " bytes");
    m_base = static_cast<std::uint8_t*>(base);
    std::memcpy(m_base, bytes.data(), m_size);
  }
  ~ReleasableBytes() {
    if (m_base != nullptr && m_released < m_size) ::munmap(m_base + m_released, m_size - m_released);
  }
  ReleasableBytes(const ReleasableBytes&) = delete;
  ReleasableBytes& operator=(const ReleasableBytes&) = delete;

  std::span<std::uint8_t> Bytes() { return {m_base, m_size}; }

  // Gives back the whole pages before `offset`; nothing there is read again.
  void ReleaseBefore(std::size_t offset) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t end = std::min(offset, m_size) / page * page;
    if (end <= m_released) return;
    ::munmap(m_base + m_released, end - m_released);
    m_released = end;
  }

 private:
  std::uint8_t* m_base = nullptr;
  std::size_t m_size = 0;
  std::size_t m_released = 0;
};

// The LZMA stream of the payload, deciphered where it lies when it carries the marker.
std::span<const std::uint8_t> PlainPayload(std::span<std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                                           std::vector<std::uint8_t>& copy) {
  std::span<std::uint8_t> payload = archive.subspan(kLengthFieldSize);
  // A payload without the marker is taken as plain LZMA even when enciphering is on.
  if (!cipher.enabled || !StartsWith(payload, cipher.sign)) return payload;
  const std::span<std::uint8_t> block = payload.subspan(cipher.sign.size());
  if (block.size() % 4 == 0) {
    const std::optional<std::size_t> length = Xxtea::DecryptInPlace(block, cipher.key);
    if (!length) throw ScriptArchiveError("script archive does not decipher: wrong key or damaged data");
    return block.first(*length);
  }
  // Not whole words (a damaged block): deciphered from a padded copy.
  std::optional<std::vector<std::uint8_t>> plain = Xxtea::Decrypt(block, cipher.key);
  if (!plain) throw ScriptArchiveError("script archive does not decipher: wrong key or damaged data");
  copy = std::move(*plain);
  return copy;
}

// The decoded record block and the memory that holds it.
struct DecodedBlock {
  std::shared_ptr<const void> owner;
  std::span<const std::uint8_t> bytes;
};

// Decodes the stream into memory that is left untouched until the decoder writes it, in steps, giving back
// the consumed input after each: the archive, the block and the decoder's dictionary are never all whole at
// once. A declared size that is not a believable expansion of the stream goes the growing way instead.
DecodedBlock DecodeInSteps(std::span<const std::uint8_t> stream, std::size_t plainSize,
                           const std::function<void(std::size_t)>& consumed) {
  Lzma::AloneDecoder decoder(stream, plainSize);
  const std::uint64_t bound = decoder.OutputBound();
  if (!decoder.SizeDeclared() || bound / kBelievableRatio > stream.size()) {
    auto block =
        std::make_shared<const std::vector<std::uint8_t>>(Lzma::DecodeAlone(stream, plainSize, consumed));
    return {block, *block};
  }
  const std::size_t size = static_cast<std::size_t>(bound);
  std::shared_ptr<std::uint8_t[]> block =
      std::make_shared_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(size, 1));
  std::size_t used = 0;
  while (!decoder.Ended() && used < size) {
    used += decoder.Read(std::span<std::uint8_t>(block.get() + used, std::min(kOutputStep, size - used)));
    consumed(decoder.Consumed());
  }
  return {block, std::span<const std::uint8_t>(block.get(), used)};
}

DecodedBlock DecodeBlock(std::vector<std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                         std::size_t plainSize) {
  // The read holds the archive and the growing block at once only for the part not yet decoded.
  ReleasableBytes bytes(archive);
  std::vector<std::uint8_t>().swap(archive);
  std::vector<std::uint8_t> copy;
  const std::span<const std::uint8_t> stream = PlainPayload(bytes.Bytes(), cipher, copy);
  const std::size_t streamOffset =
      copy.empty() ? static_cast<std::size_t>(stream.data() - bytes.Bytes().data()) : 0;
  try {
    return DecodeInSteps(stream, plainSize, [&](std::size_t consumed) {
      if (copy.empty()) bytes.ReleaseBefore(streamOffset + consumed);
    });
  } catch (const Lzma::DecodeError& error) {
    ThrowDecodeError(error, plainSize);
  }
}

std::size_t PlainSize(std::span<const std::uint8_t> archive) {
  if (archive.size() < kLengthFieldSize) {
    throw ScriptArchiveError("script archive of " + std::to_string(archive.size()) +
                             " bytes is too short to hold its 4-byte plain size");
  }
  const std::int32_t plainSize = ReadI32(archive.data());
  if (plainSize < 0) {
    throw ScriptArchiveError("script archive declares a negative plain size " + std::to_string(plainSize));
  }
  return static_cast<std::size_t>(plainSize);
}

[[noreturn]] void ThrowDecodeError(const Lzma::DecodeError& error, std::size_t plainSize) {
  if (error.kind() == Lzma::DecodeError::Kind::OutputTooLarge) {
    throw ScriptArchiveError("script archive holds more data than its plain size of " +
                             std::to_string(plainSize) + " bytes: " + error.what());
  }
  throw ScriptArchiveError(std::string("script archive: ") + error.what());
}

// The record block as it decodes: a window of decoded bytes, zeros past the stream's end up to the block
// size. The same rules as RecordCursor, for a block that is never whole in memory.
class StreamCursor {
 public:
  StreamCursor(Lzma::AloneDecoder& decoder, std::size_t blockSize)
      : m_decoder(decoder), m_blockSize(blockSize), m_window(kWindow) {}

  std::size_t Left() const { return m_blockSize - m_pos; }
  bool InZeroTail() {
    Fill(1);
    return m_first == m_last;
  }

  std::optional<std::int32_t> ReadLength(const char* field) {
    if (Left() < kLengthFieldSize) return std::nullopt;
    std::uint8_t bytes[kLengthFieldSize] = {};
    Fill(kLengthFieldSize);
    const std::size_t real = std::min(kLengthFieldSize, m_last - m_first);
    std::copy_n(m_window.begin() + static_cast<std::ptrdiff_t>(m_first), real, bytes);
    Advance(kLengthFieldSize, real);
    const std::int32_t value = ReadI32(bytes);
    if (value < 0) {
      throw ScriptArchiveError("script archive: negative " + std::string(field) + " " +
                               std::to_string(value) + " at offset " +
                               std::to_string(m_pos - kLengthFieldSize) + " of the record block");
    }
    return value;
  }

  std::string ReadName(std::int32_t characters) {
    std::string name;
    std::int64_t left = characters;
    while (left > 0 && Left() > 0) {
      if (InZeroTail()) {
        m_pos += std::min<std::size_t>(static_cast<std::size_t>(left), Left());
        break;
      }
      Fill(4);
      const auto begin = m_window.begin() + static_cast<std::ptrdiff_t>(m_first);
      auto it = begin;
      std::uint32_t codePoint = 0;
      std::size_t length = 1;
      if (utf8::internal::validate_next(it, m_window.begin() + static_cast<std::ptrdiff_t>(m_last),
                                        codePoint) == utf8::internal::UTF8_OK) {
        length = static_cast<std::size_t>(it - begin);
        left -= codePoint > 0xFFFF ? 2 : 1;
      } else {
        left -= 1;
      }
      name.append(reinterpret_cast<const char*>(m_window.data() + m_first), length);
      Advance(length, length);
    }
    return name;
  }

  // Hands the data's decoded bytes to `sink` as they come.
  void ReadData(std::int32_t length, ScriptRecordSink& sink) {
    std::size_t left = std::min<std::size_t>(static_cast<std::size_t>(length), Left());
    while (left > 0 && !InZeroTail()) {
      const std::size_t take = std::min(left, m_last - m_first);
      sink.Data(std::span<const std::uint8_t>(m_window.data() + m_first, take));
      Advance(take, take);
      left -= take;
    }
    m_pos += left;
  }

 private:
  static constexpr std::size_t kWindow = 1 << 20;

  // At least `count` decoded bytes in the window, unless the stream ends first.
  void Fill(std::size_t count) {
    if (m_last - m_first >= count || m_decoder.Ended()) return;
    std::copy(m_window.begin() + static_cast<std::ptrdiff_t>(m_first),
              m_window.begin() + static_cast<std::ptrdiff_t>(m_last), m_window.begin());
    m_last -= m_first;
    m_first = 0;
    m_last += m_decoder.Read(std::span<std::uint8_t>(m_window).subspan(m_last));
  }

  // Moves the block position by `span`, of which the first `real` bytes were decoded ones.
  void Advance(std::size_t span, std::size_t real) {
    m_first += real;
    m_pos += span;
  }

  Lzma::AloneDecoder& m_decoder;
  std::size_t m_blockSize;
  std::vector<std::uint8_t> m_window;
  std::size_t m_first = 0;
  std::size_t m_last = 0;
  std::size_t m_pos = 0;
};

}  // namespace

void StreamScriptArchive(std::vector<std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                         ScriptRecordSink& sink) {
  const std::size_t plainSize = PlainSize(archive);
  std::vector<std::uint8_t> copy;
  const std::span<const std::uint8_t> stream = PlainPayload(archive, cipher, copy);
  try {
    Lzma::AloneDecoder decoder(stream, plainSize);
    StreamCursor cursor(decoder, plainSize);
    for (;;) {
      if (cursor.InZeroTail()) {
        // Only zeros are left: every further 8 bytes are one more record with an empty name and no data.
        if (cursor.Left() >= 2 * kLengthFieldSize) {
          sink.Begin(std::string());
          sink.End();
        }
        return;
      }
      const std::optional<std::int32_t> nameLength = cursor.ReadLength("name length");
      if (!nameLength) return;
      const std::string name = cursor.ReadName(*nameLength);
      const std::optional<std::int32_t> dataLength = cursor.ReadLength("data length");
      if (!dataLength) return;
      sink.Begin(name);
      cursor.ReadData(*dataLength, sink);
      sink.End();
    }
  } catch (const Lzma::DecodeError& error) {
    ThrowDecodeError(error, plainSize);
  }
}

DecodedScripts DecodeScriptArchive(std::vector<std::uint8_t> archive, const ScriptArchiveCipher& cipher) {
  DecodedScripts decoded;
  try {
    const std::size_t plainSize = PlainSize(archive);
    const DecodedBlock block = DecodeBlock(std::move(archive), cipher, plainSize);
    ParseRecords(block.owner, block.bytes, plainSize, decoded.records);
  } catch (const ScriptArchiveError&) {
    decoded.error = std::current_exception();
  }
  return decoded;
}

void StoreScripts(DecodedScripts&& decoded, ScriptDictionary& scripts) {
  for (auto& [name, bytes] : decoded.records) scripts.insert_or_assign(std::move(name), std::move(bytes));
  if (decoded.error) std::rethrow_exception(decoded.error);
}

void ReadScriptArchive(std::span<const std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                       ScriptDictionary& scripts) {
  StoreScripts(DecodeScriptArchive(std::vector<std::uint8_t>(archive.begin(), archive.end()), cipher),
               scripts);
}

void ReadScriptRecords(std::span<const std::uint8_t> decoded, std::size_t blockSize,
                       ScriptDictionary& scripts) {
  const std::size_t kept = std::min(decoded.size(), blockSize);
  const auto block = std::make_shared<const std::vector<std::uint8_t>>(
      decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(kept));
  DecodedScripts records;
  try {
    ParseRecords(block, *block, blockSize, records.records);
  } catch (const ScriptArchiveError&) {
    records.error = std::current_exception();
  }
  StoreScripts(std::move(records), scripts);
}

}  // namespace HarlGame
