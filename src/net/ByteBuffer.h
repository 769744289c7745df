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
// contents at its start and zeros after. Writes overwrite at the cursor; they never insert.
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
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace HarlGame::Network {

class ByteBuffer {
 public:
  // Informs scripts of the byte order; the codec itself never consults it.
  static constexpr bool IsBigEndian = true;

  // Capacity of a buffer constructed empty.
  static constexpr std::int32_t kInitialCapacity = 32;
  // Bytes added beyond what a growing write needs.
  static constexpr std::int32_t kGrowthSlack = 1024;
  // Longest text or byte array body that the u16 count can announce.
  static constexpr std::size_t kMaxBlockSize = 0xFFFF;

  // A fresh, zero-filled array of kInitialCapacity bytes, cursor 0.
  ByteBuffer();
  // Takes the array over as the backing storage (move it in: it is not copied), cursor 0.
  explicit ByteBuffer(std::vector<std::uint8_t> data);
  // Wraps bytes that `owner` keeps alive (a received frame where it arrived), cursor 0; with no owner, the
  // caller keeps them alive for as long as the buffer lives. Writes that fit change those bytes; one that
  // grows the buffer copies them into an array of its own first.
  ByteBuffer(std::span<std::uint8_t> bytes, std::shared_ptr<const void> owner);
  // A copy owns its bytes, also the copy of a wrapping buffer.
  ByteBuffer(const ByteBuffer& other);
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer() = default;

  // The backing array itself (no copy); after growth this is the new array.
  std::span<const std::uint8_t> rawBuffer() const noexcept {
    return {m_bytes, static_cast<std::size_t>(m_size)};
  }
  // The capacity (the backing array's length), not the number of bytes written.
  std::int32_t Length() const noexcept { return m_size; }
  std::int32_t Position() const noexcept { return m_pos; }
  // No validation: a later access outside the array fails.
  void SetPosition(std::int32_t position) noexcept { m_pos = position; }
  // A copy of the bytes before the cursor (the bytes written so far).
  std::vector<std::uint8_t> ToArray() const;

  std::uint8_t ReadByte() { return m_bytes[Take(1, "ReadByte")]; }
  std::uint8_t ReadUInt8() { return ReadByte(); }
  std::int8_t ReadInt8() { return static_cast<std::int8_t>(m_bytes[Take(1, "ReadInt8")]); }
  std::uint16_t ReadUShort() { return Get16(Take(2, "ReadUShort")); }
  std::uint16_t ReadUInt16() { return ReadUShort(); }
  std::int16_t ReadShort() { return static_cast<std::int16_t>(Get16(Take(2, "ReadShort"))); }
  std::int16_t ReadInt16() { return ReadShort(); }
  std::int32_t ReadInt32() { return static_cast<std::int32_t>(Get32(Take(4, "ReadInt32"))); }
  std::uint32_t ReadUInt32() { return Get32(Take(4, "ReadUInt32")); }
  double ReadDouble() {
    const std::size_t at = Take(8, "ReadDouble");
    const std::uint64_t bits = (std::uint64_t{Get32(at)} << 32) | Get32(at + 4);
    return static_cast<double>(static_cast<std::int64_t>(bits));
  }
  std::string ReadUTF8();
  std::vector<std::uint8_t> ReadBytes();
  // Stops without error at the end of the array after the first byte; bits beyond 32 are dropped.
  std::int32_t ReadVarInt() {
    std::uint32_t byte = m_bytes[Take(1, "ReadVarInt")];
    if ((byte & 0x80) == 0) return static_cast<std::int32_t>(byte);
    return ReadVarIntRest(byte & 0x7F);
  }

  void WriteByte(std::uint8_t value) {
    const std::size_t at = Room(1, "WriteByte");  // first: it may move the array
    m_bytes[at] = value;
  }
  void WriteUInt8(std::uint8_t value) { WriteByte(value); }
  void WriteInt8(std::int8_t value) { WriteByte(static_cast<std::uint8_t>(value)); }
  void WriteUShort(std::uint16_t value) { Put16(Room(2, "WriteUShort"), value); }
  void WriteUInt16(std::uint16_t value) { WriteUShort(value); }
  void WriteShort(std::int16_t value) { WriteUShort(static_cast<std::uint16_t>(value)); }
  void WriteInt16(std::int16_t value) { WriteUShort(static_cast<std::uint16_t>(value)); }
  void WriteUInt32(std::uint32_t value) { Put32(Room(4, "WriteUInt32"), value); }
  void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
  // Truncates toward zero; NaN writes 0 and values beyond the signed 64-bit range write its nearest end.
  void WriteDouble(double value);
  // The text's bytes are written as they stand (taken to be UTF-8).
  void WriteUTF8(std::string_view text);
  void WriteBytes(std::span<const std::uint8_t> bytes);
  void WriteVarInt(std::int32_t value) {
    auto pattern = static_cast<std::uint32_t>(value);
    while (pattern >= 0x80) {
      WriteByte(static_cast<std::uint8_t>((pattern & 0x7F) | 0x80));
      pattern >>= 7;
    }
    WriteByte(static_cast<std::uint8_t>(pattern));
  }

 private:
  // Whether `size` bytes at the cursor lie inside the array (a negative cursor never does).
  bool Fits(std::size_t size) const noexcept {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_pos)) + size <=
           static_cast<std::uint64_t>(m_size);
  }
  // The index of the first of `size` bytes at the cursor, advancing the cursor past them; throws when any of
  // them lies outside the array.
  std::size_t Take(std::size_t size, const char* operation) {
    if (!Fits(size)) [[unlikely]]
      ThrowOutside(size, operation);
    const auto at = static_cast<std::size_t>(m_pos);
    m_pos += static_cast<std::int32_t>(size);
    return at;
  }
  // Take for a write: first makes room by the growth rule when the bytes do not fit.
  std::size_t Room(std::size_t size, const char* operation) {
    if (!Fits(size)) [[unlikely]]
      Grow(size);
    return Take(size, operation);
  }
  // One load or store and a byte swap each: the compiler does not always merge byte-wise shuffling.
  template <class T>
  static T BigEndian(T value) noexcept {
    if constexpr (std::endian::native == std::endian::big) {
      return value;
    } else if constexpr (sizeof(T) == 2) {
      return __builtin_bswap16(value);
    } else {
      return __builtin_bswap32(value);
    }
  }
  std::uint16_t Get16(std::size_t at) const noexcept {
    std::uint16_t value;
    std::memcpy(&value, m_bytes + at, sizeof value);
    return BigEndian(value);
  }
  std::uint32_t Get32(std::size_t at) const noexcept {
    std::uint32_t value;
    std::memcpy(&value, m_bytes + at, sizeof value);
    return BigEndian(value);
  }
  void Put16(std::size_t at, std::uint16_t value) noexcept {
    value = BigEndian(value);
    std::memcpy(m_bytes + at, &value, sizeof value);
  }
  void Put32(std::size_t at, std::uint32_t value) noexcept {
    value = BigEndian(value);
    std::memcpy(m_bytes + at, &value, sizeof value);
  }
  std::int32_t ReadVarIntRest(std::uint32_t result);
  // The growth rule above (a cursor before the array is left to fail in Take).
  void Grow(std::size_t size);
  [[noreturn]] void ThrowOutside(std::size_t size, const char* operation) const;
  void WriteBlock(const std::uint8_t* bytes, std::size_t size, const char* operation);

  bool IsInline() const noexcept { return m_bytes == m_inline.data(); }
  // Makes a copy of `size` bytes the buffer's own array (the inline one when they fit).
  void OwnCopyOf(const std::uint8_t* bytes, std::int32_t size);
  // Takes over other's array (copying it when it is other's inline one), leaving other empty.
  void TakeArrayOf(ByteBuffer& other) noexcept;

  // A new buffer's 32 bytes live in the object itself: a small message costs no allocation until it grows.
  std::array<std::uint8_t, kInitialCapacity> m_inline{};
  std::vector<std::uint8_t> m_owned;    // the array once grown or handed in
  std::shared_ptr<const void> m_owner;  // keeps wrapped bytes alive
  std::uint8_t* m_bytes;                // the array: m_inline, m_owned's, or the wrapped bytes
  std::int32_t m_size;
  std::int32_t m_pos = 0;
};

}  // namespace HarlGame::Network
