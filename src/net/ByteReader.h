#pragma once
// ByteReader: reads the fixed-size fields of a run of bytes that a caller took from a ByteBuffer in one
// checked step (ByteBuffer::ReadSpan), for code that knows how many bytes a message's fields take. Its
// cursor is a pointer of its own, so a loop of reads keeps it in a register and checks it against the run's
// end only; the buffer's reads must keep their cursor in the buffer, where any write may change it.
//
//   ByteReader fields(buffer.ReadSpan(count * 4));
//   for (int i = 0; i < count; ++i) values[i] = fields.ReadInt32();
//
// Same encodings as ByteBuffer's reads; reading past the run throws Engine::OutOfRangeError.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/BigEndian.h"

namespace HarlGame::Network {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept
      : m_begin(bytes.data()), m_at(bytes.data()), m_end(bytes.data() + bytes.size()) {}

  std::uint8_t ReadByte() { return Field<std::uint8_t>(); }
  std::int8_t ReadInt8() { return static_cast<std::int8_t>(Field<std::uint8_t>()); }
  std::uint16_t ReadUShort() { return Field<std::uint16_t>(); }
  std::int16_t ReadShort() { return static_cast<std::int16_t>(Field<std::uint16_t>()); }
  std::int32_t ReadInt32() { return static_cast<std::int32_t>(Field<std::uint32_t>()); }
  std::uint32_t ReadUInt32() { return Field<std::uint32_t>(); }
  double ReadDouble() { return static_cast<double>(static_cast<std::int64_t>(Field<std::uint64_t>())); }

  // Bytes not read yet.
  std::size_t Remaining() const noexcept { return static_cast<std::size_t>(m_end - m_at); }

 private:
  template <class T>
  T Field() {
    if (Remaining() < sizeof(T)) [[unlikely]]
      ThrowOutside(sizeof(T), static_cast<std::size_t>(m_at - m_begin),
                   static_cast<std::size_t>(m_end - m_begin));
    const T value = LoadBigEndian<T>(m_at);
    m_at += sizeof(T);
    return value;
  }
  // Static, so that the reader's pointers need not live in memory for it.
  [[noreturn]] static void ThrowOutside(std::size_t size, std::size_t offset, std::size_t length);

  const std::uint8_t* m_begin;
  const std::uint8_t* m_at;
  const std::uint8_t* m_end;
};

}  // namespace HarlGame::Network
