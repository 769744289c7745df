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
// Threads: not synchronised; one thread at a time uses a buffer (see the network manager for the hand-over).
#include <cstddef>
#include <cstdint>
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

  // The backing array itself; after growth this is the new array.
  const std::vector<std::uint8_t>& rawBuffer() const noexcept { return m_data; }
  // The capacity (the backing array's length), not the number of bytes written.
  std::int32_t Length() const noexcept { return static_cast<std::int32_t>(m_data.size()); }
  std::int32_t Position() const noexcept { return m_pos; }
  // No validation: a later access outside the array fails.
  void SetPosition(std::int32_t position) noexcept { m_pos = position; }
  // A copy of the bytes before the cursor (the bytes written so far).
  std::vector<std::uint8_t> ToArray() const;

  std::uint8_t ReadByte();
  std::uint8_t ReadUInt8() { return ReadByte(); }
  std::int8_t ReadInt8();
  std::uint16_t ReadUShort();
  std::uint16_t ReadUInt16() { return ReadUShort(); }
  std::int16_t ReadShort();
  std::int16_t ReadInt16() { return ReadShort(); }
  std::int32_t ReadInt32();
  std::uint32_t ReadUInt32();
  double ReadDouble();
  std::string ReadUTF8();
  std::vector<std::uint8_t> ReadBytes();
  // Stops without error at the end of the array after the first byte; bits beyond 32 are dropped.
  std::int32_t ReadVarInt();

  void WriteByte(std::uint8_t value);
  void WriteUInt8(std::uint8_t value) { WriteByte(value); }
  void WriteInt8(std::int8_t value) { WriteByte(static_cast<std::uint8_t>(value)); }
  void WriteUShort(std::uint16_t value);
  void WriteUInt16(std::uint16_t value) { WriteUShort(value); }
  void WriteShort(std::int16_t value) { WriteUShort(static_cast<std::uint16_t>(value)); }
  void WriteInt16(std::int16_t value) { WriteUShort(static_cast<std::uint16_t>(value)); }
  void WriteUInt32(std::uint32_t value);
  void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
  // Truncates toward zero; NaN writes 0 and values beyond the signed 64-bit range write its nearest end.
  void WriteDouble(double value);
  // The text's bytes are written as they stand (taken to be UTF-8).
  void WriteUTF8(std::string_view text);
  void WriteBytes(std::span<const std::uint8_t> bytes);
  void WriteVarInt(std::int32_t value);

 private:
  // Makes room for `size` more bytes at the cursor (the growth rule above).
  void EnsureIncCapacity(std::size_t size);
  // The index of the first of `size` bytes at the cursor, advancing the cursor past them; throws when any of
  // them lies outside the array.
  std::size_t Take(std::size_t size, const char* operation);
  void WriteBlock(const std::uint8_t* bytes, std::size_t size, const char* operation);

  std::vector<std::uint8_t> m_data;
  std::int32_t m_pos = 0;
};

}  // namespace HarlGame::Network
