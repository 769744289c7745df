#pragma once
// ByteBuffer: the codec of the game's wire messages. A growable byte array with one cursor shared by reads
// and writes; scripts write a message field by field and hand it to the network manager, and every frame
// received from the game server is wrapped in one and read field by field.
//
// Encodings (all multi-byte integers big-endian):
//   8/16/32-bit integers   two's complement for the signed forms, so signed and unsigned write the same bytes
//   double                 truncated toward zero to a signed 64-bit integer; reads yield an integral value
//   UTF-8 text, byte array a u16 byte count, then the bytes; invalid UTF-8 in a received text reads as U+FFFD
//   varint                 base-128, least significant group first, of the value's 32-bit pattern (1..5
//   bytes)
//
// Growth: a write that does not fit replaces the array by one of (old length + bytes needed + 1024), the old
// contents at its start and zeros after. Writes overwrite at the cursor; they never insert. That length is
// what Length reports; the memory behind it grows by doubling instead, so a long message is copied a few
// times rather than once every 1024 bytes, and the zero tail past it is only made when something reads it
// (a read there, rawBuffer, or a write beyond what memory holds).
//
// Failures: a read or write whose bytes lie outside the array throws Engine::OutOfRangeError (the cursor is
// not meaningful afterwards); a text or byte array longer than its u16 count can express throws
// Engine::ArgumentError before anything is written.
//
// The hot reads and writes are inline: a field costs a bounds check and the byte shuffling, the way hand-
// written code on a byte array does; what fails, grows or decodes text is out of line.
//
// Threads: not synchronised; one thread at a time uses a buffer (see the network manager for the hand-over).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/BigEndian.h"

namespace HarlGame::Network {

class ByteBuffer {
 public:
  // Informs scripts of the byte order; the codec itself never consults it.
  static constexpr bool IsBigEndian = true;

  // Capacity of a buffer constructed empty.
  static constexpr std::int32_t kInitialCapacity = 32;
  // Bytes a buffer holds in the object itself before it allocates.
  static constexpr std::int32_t kInlineCapacity = 64;
  // Bytes added beyond what a growing write needs.
  static constexpr std::int32_t kGrowthSlack = 1024;
  // Longest text or byte array body that the u16 count can announce.
  static constexpr std::size_t kMaxBlockSize = 0xFFFF;

  // A fresh, zero-filled array of kInitialCapacity bytes, cursor 0.
  ByteBuffer();
  // Takes the array over as the backing storage (move it in: it is not copied), cursor 0.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the object's own bytes stay unset, unused
  explicit ByteBuffer(std::vector<std::uint8_t> data)
      : m_handed(std::move(data)),
        m_bytes(m_handed.data()),
        m_capacity(static_cast<std::int32_t>(m_handed.size())),
        m_ready(m_capacity),
        m_size(m_capacity) {}
  // Wraps bytes that `owner` keeps alive (a received frame where it arrived), cursor 0; with no owner, the
  // caller keeps them alive for as long as the buffer lives. Writes that fit change those bytes; one that
  // grows the buffer copies them into an array of its own first.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the object's own bytes stay unset, unused
  ByteBuffer(std::span<std::uint8_t> bytes, std::shared_ptr<const void> owner)
      : m_owner(std::move(owner)),
        m_bytes(bytes.data()),
        m_capacity(static_cast<std::int32_t>(bytes.size())),
        m_ready(m_capacity),
        m_size(m_capacity) {}
  // A copy owns its bytes, also the copy of a wrapping buffer.
  ByteBuffer(const ByteBuffer& other);
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer() = default;

  // The backing array itself (no copy); after growth this is the new array. Valid until the next write.
  std::span<const std::uint8_t> rawBuffer() const {
    if (m_ready < m_size) [[unlikely]]
      Reallocate(m_size);
    return {m_bytes, static_cast<std::size_t>(m_size)};
  }
  // The capacity (the backing array's length), not the number of bytes written.
  std::int32_t Length() const noexcept { return m_size; }
  std::int32_t Position() const noexcept { return m_pos; }
  // No validation: a later access outside the array fails.
  void SetPosition(std::int32_t position) noexcept { m_pos = position; }
  // The bytes before the cursor (the bytes written so far) in place, valid until the next write; throws
  // when the cursor lies outside the array.
  std::span<const std::uint8_t> Written() const {
    if (m_pos < 0 || m_pos > m_ready) [[unlikely]]
      return WrittenOutside();
    return {m_bytes, static_cast<std::size_t>(m_pos)};
  }
  // A copy of the bytes before the cursor.
  std::vector<std::uint8_t> ToArray() const {
    const std::span<const std::uint8_t> written = Written();
    return {written.begin(), written.end()};
  }

  // Take first, then the array: a read in the zero tail not yet made moves it.
  std::uint8_t ReadByte() { return Get<std::uint8_t>(Take(1, "ReadByte")); }
  std::uint8_t ReadUInt8() { return ReadByte(); }
  std::int8_t ReadInt8() { return static_cast<std::int8_t>(Get<std::uint8_t>(Take(1, "ReadInt8"))); }
  std::uint16_t ReadUShort() { return Get<std::uint16_t>(Take(2, "ReadUShort")); }
  std::uint16_t ReadUInt16() { return ReadUShort(); }
  std::int16_t ReadShort() { return static_cast<std::int16_t>(Get<std::uint16_t>(Take(2, "ReadShort"))); }
  std::int16_t ReadInt16() { return ReadShort(); }
  std::int32_t ReadInt32() { return static_cast<std::int32_t>(Get<std::uint32_t>(Take(4, "ReadInt32"))); }
  std::uint32_t ReadUInt32() { return Get<std::uint32_t>(Take(4, "ReadUInt32")); }
  double ReadDouble() {
    return static_cast<double>(static_cast<std::int64_t>(Get<std::uint64_t>(Take(8, "ReadDouble"))));
  }
  std::string ReadUTF8();
  std::vector<std::uint8_t> ReadBytes();
  // The next `size` bytes in place, advancing the cursor past them, with one check: throws like a read when
  // any of them lies outside the array. Valid until the next write. A ByteReader reads fields from them.
  std::span<const std::uint8_t> ReadSpan(std::size_t size) {
    const std::size_t at = Take(size, "ReadSpan");
    return {m_bytes + at, size};
  }
  // Stops without error at the end of the array after the first byte; bits beyond 32 are dropped.
  std::int32_t ReadVarInt() {
    const std::uint32_t byte = Get<std::uint8_t>(Take(1, "ReadVarInt"));
    if ((byte & 0x80) == 0) return static_cast<std::int32_t>(byte);
    return ReadVarIntRest(byte & 0x7F);
  }

  void WriteByte(std::uint8_t value) {
    const std::size_t at = Room(1, "WriteByte");  // first: it may move the array
    m_bytes[at] = value;
  }
  void WriteUInt8(std::uint8_t value) { WriteByte(value); }
  void WriteInt8(std::int8_t value) { WriteByte(static_cast<std::uint8_t>(value)); }
  void WriteUShort(std::uint16_t value) { Put(Room(2, "WriteUShort"), value); }
  void WriteUInt16(std::uint16_t value) { WriteUShort(value); }
  void WriteShort(std::int16_t value) { WriteUShort(static_cast<std::uint16_t>(value)); }
  void WriteInt16(std::int16_t value) { WriteUShort(static_cast<std::uint16_t>(value)); }
  void WriteUInt32(std::uint32_t value) { Put(Room(4, "WriteUInt32"), value); }
  void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
  // Truncates toward zero; NaN writes 0 and values beyond the signed 64-bit range write its nearest end.
  void WriteDouble(double value) {
    // As two 4-byte writes, each with its own growth step.
    const auto bits = static_cast<std::uint64_t>(TruncateToInt64(value));
    WriteUInt32(static_cast<std::uint32_t>(bits >> 32));
    WriteUInt32(static_cast<std::uint32_t>(bits));
  }
  // The text's bytes are written as they stand (taken to be UTF-8).
  void WriteUTF8(std::string_view text) {
    WriteBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "WriteUTF8");
  }
  void WriteBytes(std::span<const std::uint8_t> bytes) {
    WriteBlock(bytes.data(), bytes.size(), "WriteBytes");
  }
  void WriteVarInt(std::int32_t value) {
    auto pattern = static_cast<std::uint32_t>(value);
    while (pattern >= 0x80) {
      WriteByte(static_cast<std::uint8_t>((pattern & 0x7F) | 0x80));
      pattern >>= 7;
    }
    WriteByte(static_cast<std::uint8_t>(pattern));
  }

 private:
  // Whether `size` bytes at the cursor lie in memory that holds the array (a negative cursor never does).
  bool Ready(std::size_t size) const noexcept {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_pos)) + size <=
           static_cast<std::uint64_t>(m_ready);
  }
  // The index of the first of `size` bytes at the cursor, advancing the cursor past them; throws when any of
  // them lies outside the array.
  std::size_t Take(std::size_t size, const char* operation) {
    if (!Ready(size)) [[unlikely]]
      MakeReadable(size, operation);
    const auto at = static_cast<std::size_t>(m_pos);
    m_pos += static_cast<std::int32_t>(size);
    return at;
  }
  // Take for a write: first makes room by the growth rule when the bytes do not fit.
  std::size_t Room(std::size_t size, const char* operation) {
    if (!Ready(size)) [[unlikely]]
      MakeWritable(size, operation);
    const auto at = static_cast<std::size_t>(m_pos);
    m_pos += static_cast<std::int32_t>(size);
    return at;
  }
  template <class T>
  T Get(std::size_t at) const noexcept {
    return LoadBigEndian<T>(m_bytes + at);
  }
  template <class T>
  void Put(std::size_t at, T value) noexcept {
    StoreBigEndian(m_bytes + at, value);
  }
  std::int32_t ReadVarIntRest(std::uint32_t result);
  // The slow paths of Take and Room: make the zero tail present where the bytes lie inside the array, grow
  // it by the rule for a write that does not fit, and throw when the bytes still lie outside it.
  void MakeReadable(std::size_t size, const char* operation);
  void MakeWritable(std::size_t size, const char* operation);
  // Moves the contents into memory of the buffer's own for at least `needed` bytes (doubling), zeros after.
  void Reallocate(std::int64_t needed) const;
  [[noreturn]] void ThrowOutside(std::size_t size, const char* operation) const;
  // Written's rare case: a cursor in the zero tail not yet made, or outside the array (which throws).
  std::span<const std::uint8_t> WrittenOutside() const;
  // The u16 count and the bytes; where both fit, without leaving the caller.
  void WriteBlock(const std::uint8_t* bytes, std::size_t size, const char* operation) {
    if (size <= kMaxBlockSize && Ready(2 + size)) [[likely]] {
      Put(static_cast<std::size_t>(m_pos), static_cast<std::uint16_t>(size));
      if (size > 0) std::memcpy(m_bytes + m_pos + 2, bytes, size);
      m_pos += static_cast<std::int32_t>(2 + size);
      return;
    }
    WriteBlockGrowing(bytes, size, operation);
  }
  void WriteBlockGrowing(const std::uint8_t* bytes, std::size_t size, const char* operation);
  // Toward zero; NaN gives 0 and values beyond the signed 64-bit range its nearest end.
  static std::int64_t TruncateToInt64(double value) noexcept {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (value > -kTwoTo63 && value < kTwoTo63) [[likely]]
      return static_cast<std::int64_t>(value);
    return SaturateToInt64(value);
  }
  static std::int64_t SaturateToInt64(double value) noexcept;

  bool IsInline() const noexcept { return m_bytes == m_inline.data(); }
  // The array lies in memory of the buffer's own that may grow: the object's, or what it allocated.
  bool OwnsMemory() const noexcept { return IsInline() || (m_grown && m_bytes == m_grown.get()); }
  // Makes a copy of `other`'s contents the buffer's own (in the object when they fit).
  void OwnCopyOf(const ByteBuffer& other);
  // Takes over other's array (copying it when it is other's inline one), leaving other empty.
  void TakeArrayOf(ByteBuffer& other) noexcept;

  // The storage is mutable: the zero tail may be made while the whole array is only looked at (rawBuffer).
  // A buffer's first bytes live in the object itself, more than a new buffer's 32: a small message costs
  // no allocation at all, also once its Length has grown past 32.
  mutable std::array<std::uint8_t, kInlineCapacity> m_inline;
  mutable std::vector<std::uint8_t> m_handed;   // the array handed in
  mutable std::shared_ptr<const void> m_owner;  // keeps wrapped bytes alive
  struct FreeBytes {
    void operator()(std::uint8_t* bytes) const noexcept { std::free(bytes); }
  };
  mutable std::unique_ptr<std::uint8_t, FreeBytes> m_grown;  // from malloc: it grows by realloc
  mutable std::uint8_t* m_bytes;    // the array: m_inline, m_handed's, m_grown's, or the wrapped bytes
  mutable std::int32_t m_capacity;  // bytes of it present at m_bytes; the rest up to m_size are zeros
  mutable std::int32_t m_ready;     // min(m_size, m_capacity): the bytes fields may use directly
  std::int32_t m_size;              // the array's length
  std::int32_t m_pos = 0;
};

}  // namespace HarlGame::Network
