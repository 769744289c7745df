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

// The decoded bytes of a record block, read front to back. Ahead(n) gives the decoded bytes at the read
// position, at least n of them unless the stream has fewer left; Take(n) consumes n of them.
class WholeBlock {
 public:
  explicit WholeBlock(std::span<const std::uint8_t> decoded) : m_decoded(decoded) {}
  std::span<const std::uint8_t> Ahead(std::size_t /*count*/) const { return m_decoded.subspan(m_first); }
  void Take(std::size_t count) { m_first += count; }

 private:
  std::span<const std::uint8_t> m_decoded;
  std::size_t m_first = 0;
};

// The same for a block that is never whole in memory: a window that the LZMA stream refills as it decodes.
class DecodingBlock {
 public:
  explicit DecodingBlock(Lzma::AloneDecoder& decoder) : m_decoder(decoder), m_window(kWindow) {}

  std::span<const std::uint8_t> Ahead(std::size_t count) {
    if (m_last - m_first < count && !m_decoder.Ended()) {
      std::copy(m_window.begin() + static_cast<std::ptrdiff_t>(m_first),
                m_window.begin() + static_cast<std::ptrdiff_t>(m_last), m_window.begin());
      m_last -= m_first;
      m_first = 0;
      m_last += m_decoder.Read(std::span<std::uint8_t>(m_window).subspan(m_last));
    }
    return {m_window.data() + m_first, m_last - m_first};
  }
  void Take(std::size_t count) { m_first += count; }

 private:
  static constexpr std::size_t kWindow = 1 << 20;

  Lzma::AloneDecoder& m_decoder;
  std::vector<std::uint8_t> m_window;
  std::size_t m_first = 0;
  std::size_t m_last = 0;
};

// Walks a block whose bytes past the decoded ones are zero up to `blockSize`. Names and data keep only bytes
// the stream produced: a part that runs into the zero tail is cut where the decoded bytes end (the position
// still moves past it), so a length field claiming gigabytes costs only what was really decoded.
template <class Bytes>
class RecordCursor {
 public:
  RecordCursor(Bytes& bytes, std::size_t blockSize) : m_bytes(bytes), m_blockSize(blockSize) {}

  std::size_t Left() const { return m_blockSize - m_pos; }
  bool InZeroTail() { return m_bytes.Ahead(1).empty(); }

  // Nothing when fewer than 4 bytes are left: the block ends there.
  std::optional<std::int32_t> ReadLength(const char* field) {
    if (Left() < kLengthFieldSize) return std::nullopt;
    std::uint8_t bytes[kLengthFieldSize] = {};
    const std::span<const std::uint8_t> ahead = m_bytes.Ahead(kLengthFieldSize);
    const std::size_t real = std::min(kLengthFieldSize, ahead.size());
    std::copy_n(ahead.begin(), real, bytes);
    Advance(kLengthFieldSize, real);
    const std::int32_t value = ReadI32(bytes);
    if (value < 0) {
      throw ScriptArchiveError("script archive: negative " + std::string(field) + " " +
                               std::to_string(value) + " at offset " +
                               std::to_string(m_pos - kLengthFieldSize) + " of the record block");
    }
    return value;
  }

  // `characters` counts UTF-16 units. A byte that does not start a valid UTF-8 sequence is one character
  // of its own, so damaged names still advance the position predictably.
  std::string ReadName(std::int32_t characters) {
    std::string name;
    std::int64_t left = characters;
    while (left > 0 && Left() > 0) {
      const std::span<const std::uint8_t> ahead = m_bytes.Ahead(4);
      if (ahead.empty()) {
        m_pos += std::min<std::size_t>(static_cast<std::size_t>(left), Left());
        break;
      }
      auto it = ahead.begin();
      std::uint32_t codePoint = 0;
      std::size_t length = 1;
      // utfcpp's validating step, which reports instead of throwing: damaged names are not exceptional here.
      if (utf8::internal::validate_next(it, ahead.end(), codePoint) == utf8::internal::UTF8_OK) {
        length = static_cast<std::size_t>(it - ahead.begin());
        left -= codePoint > 0xFFFF ? 2 : 1;
      } else {
        left -= 1;
      }
      name.append(reinterpret_cast<const char*>(ahead.data()), length);
      Advance(length, length);
    }
    return name;
  }

  // Hands the data's decoded bytes to `sink` as they come.
  template <class Sink>
  void ReadData(std::int32_t length, Sink& sink) {
    std::size_t left = std::min<std::size_t>(static_cast<std::size_t>(length), Left());
    while (left > 0) {
      const std::span<const std::uint8_t> ahead = m_bytes.Ahead(1);
      if (ahead.empty()) break;
      const std::size_t take = std::min(left, ahead.size());
      sink.Data(ahead.first(take));
      Advance(take, take);
      left -= take;
    }
    m_pos += left;
  }

 private:
  // Moves the block position by `span`, of which the first `real` bytes were decoded ones.
  void Advance(std::size_t span, std::size_t real) {
    m_bytes.Take(real);
    m_pos += span;
  }

  Bytes& m_bytes;
  std::size_t m_blockSize;
  std::size_t m_pos = 0;
};

// Hands every record of the block to `sink` (Begin, Data pieces, End); a negative length throws after the
// records before it.
template <class Bytes, class Sink>
void WalkRecords(Bytes& bytes, std::size_t blockSize, Sink& sink) {
  RecordCursor<Bytes> cursor(bytes, blockSize);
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
    std::string name = cursor.ReadName(*nameLength);
    const std::optional<std::int32_t> dataLength = cursor.ReadLength("data length");
    if (!dataLength) return;
    sink.Begin(std::move(name));
    cursor.ReadData(*dataLength, sink);
    sink.End();
  }
}

// Collects a whole block's records as views into the block.
class RecordViews {
 public:
  RecordViews(std::shared_ptr<const void> owner, std::vector<std::pair<std::string, ScriptBytes>>& out)
      : m_owner(std::move(owner)), m_out(out) {}

  void Begin(std::string name) {
    m_name = std::move(name);
    m_data = {};
  }
  // The pieces of one record lie one after another in the block.
  void Data(std::span<const std::uint8_t> piece) {
    m_data = {m_data.empty() ? piece.data() : m_data.data(), m_data.size() + piece.size()};
  }
  void End() { m_out.emplace_back(std::move(m_name), ScriptBytes(m_owner, m_data)); }

 private:
  std::shared_ptr<const void> m_owner;
  std::vector<std::pair<std::string, ScriptBytes>>& m_out;
  std::string m_name;
  std::span<const std::uint8_t> m_data;
};

// Appends the block's records to `out`; a negative length throws after the records before it.
void ParseRecords(const std::shared_ptr<const void>& owner, std::span<const std::uint8_t> decoded,
                  std::size_t blockSize, std::vector<std::pair<std::string, ScriptBytes>>& out) {
  WholeBlock bytes(decoded.first(std::min(decoded.size(), blockSize)));
  RecordViews views(owner, out);
  WalkRecords(bytes, blockSize, views);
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

}  // namespace

void StreamScriptArchive(std::vector<std::uint8_t> archive, const ScriptArchiveCipher& cipher,
                         ScriptRecordSink& sink) {
  const std::size_t plainSize = PlainSize(archive);
  std::vector<std::uint8_t> copy;
  const std::span<const std::uint8_t> stream = PlainPayload(archive, cipher, copy);
  try {
    Lzma::AloneDecoder decoder(stream, plainSize);
    DecodingBlock bytes(decoder);
    WalkRecords(bytes, plainSize, sink);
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
