#include "net/ByteBuffer.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include <fmt/format.h>
#include <utf8.h>

#include "engine/Errors.h"

namespace HarlGame::Network {

ByteBuffer::ByteBuffer() : m_data(kInitialCapacity, 0) {}

ByteBuffer::ByteBuffer(std::vector<std::uint8_t> data) : m_data(std::move(data)) {}

std::vector<std::uint8_t> ByteBuffer::ToArray() const {
  if (m_pos < 0 || static_cast<std::size_t>(m_pos) > m_data.size()) {
    throw Engine::OutOfRangeError(
        fmt::format("ToArray: position {} lies outside the buffer of {} bytes", m_pos, m_data.size()));
  }
  return {m_data.begin(), m_data.begin() + m_pos};
}

void ByteBuffer::EnsureIncCapacity(std::size_t size) {
  const std::int64_t needed = static_cast<std::int64_t>(m_pos) + static_cast<std::int64_t>(size);
  if (needed <= static_cast<std::int64_t>(m_data.size())) return;
  // Exactly this length, not the vector's geometric growth: Length reports the array as it stands.
  std::vector<std::uint8_t> grown;
  grown.reserve(m_data.size() + size + kGrowthSlack);
  grown.assign(m_data.begin(), m_data.end());
  grown.resize(m_data.size() + size + kGrowthSlack, 0);
  m_data.swap(grown);
}

std::size_t ByteBuffer::Take(std::size_t size, const char* operation) {
  const std::int64_t start = m_pos;
  const std::int64_t end = start + static_cast<std::int64_t>(size);
  if (start < 0 || end > static_cast<std::int64_t>(m_data.size())) {
    throw Engine::OutOfRangeError(
        fmt::format("{}: {} byte(s) at position {} lie outside the buffer of {} bytes", operation, size,
                    m_pos, m_data.size()));
  }
  m_pos = static_cast<std::int32_t>(end);
  return static_cast<std::size_t>(start);
}

std::uint8_t ByteBuffer::ReadByte() {
  return m_data[Take(1, "ReadByte")];
}

std::int8_t ByteBuffer::ReadInt8() {
  return static_cast<std::int8_t>(m_data[Take(1, "ReadInt8")]);
}

std::uint16_t ByteBuffer::ReadUShort() {
  const std::size_t at = Take(2, "ReadUShort");
  return static_cast<std::uint16_t>((m_data[at] << 8) | m_data[at + 1]);
}

std::int16_t ByteBuffer::ReadShort() {
  const std::size_t at = Take(2, "ReadShort");
  return static_cast<std::int16_t>((m_data[at] << 8) | m_data[at + 1]);
}

std::uint32_t ByteBuffer::ReadUInt32() {
  const std::size_t at = Take(4, "ReadUInt32");
  return (std::uint32_t{m_data[at]} << 24) | (std::uint32_t{m_data[at + 1]} << 16) |
         (std::uint32_t{m_data[at + 2]} << 8) | std::uint32_t{m_data[at + 3]};
}

std::int32_t ByteBuffer::ReadInt32() {
  const std::size_t at = Take(4, "ReadInt32");
  return static_cast<std::int32_t>((std::uint32_t{m_data[at]} << 24) | (std::uint32_t{m_data[at + 1]} << 16) |
                                   (std::uint32_t{m_data[at + 2]} << 8) | std::uint32_t{m_data[at + 3]});
}

double ByteBuffer::ReadDouble() {
  const std::size_t at = Take(8, "ReadDouble");
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits = (bits << 8) | m_data[at + i];
  return static_cast<double>(static_cast<std::int64_t>(bits));
}

std::string ByteBuffer::ReadUTF8() {
  const std::uint16_t size = ReadUShort();
  const std::size_t at = Take(size, "ReadUTF8");
  const auto* begin = m_data.data() + at;
  std::string text;
  text.reserve(size);
  utf8::replace_invalid(begin, begin + size, std::back_inserter(text));
  return text;
}

std::vector<std::uint8_t> ByteBuffer::ReadBytes() {
  const std::uint16_t size = ReadUShort();
  const std::size_t at = Take(size, "ReadBytes");
  return {m_data.begin() + static_cast<std::ptrdiff_t>(at),
          m_data.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

std::int32_t ByteBuffer::ReadVarInt() {
  std::uint32_t byte = m_data[Take(1, "ReadVarInt")];
  std::uint32_t result = byte & 0x7F;
  int shift = 7;
  // A last byte with its top bit set ends the value at the end of the array rather than failing.
  while ((byte & 0x80) != 0 && static_cast<std::size_t>(m_pos) < m_data.size()) {
    byte = m_data[static_cast<std::size_t>(m_pos++)];
    if (shift < 32) {
      result |= (byte & 0x7F) << shift;
      shift += 7;
    }
  }
  return static_cast<std::int32_t>(result);
}

void ByteBuffer::WriteByte(std::uint8_t value) {
  EnsureIncCapacity(1);
  m_data[Take(1, "WriteByte")] = value;
}

void ByteBuffer::WriteUShort(std::uint16_t value) {
  EnsureIncCapacity(2);
  const std::size_t at = Take(2, "WriteUShort");
  m_data[at] = static_cast<std::uint8_t>(value >> 8);
  m_data[at + 1] = static_cast<std::uint8_t>(value);
}

void ByteBuffer::WriteUInt32(std::uint32_t value) {
  EnsureIncCapacity(4);
  const std::size_t at = Take(4, "WriteUInt32");
  m_data[at] = static_cast<std::uint8_t>(value >> 24);
  m_data[at + 1] = static_cast<std::uint8_t>(value >> 16);
  m_data[at + 2] = static_cast<std::uint8_t>(value >> 8);
  m_data[at + 3] = static_cast<std::uint8_t>(value);
}

void ByteBuffer::WriteDouble(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  std::int64_t integer = 0;
  if (std::isnan(value)) {
    integer = 0;
  } else if (value >= kTwoTo63) {
    integer = std::numeric_limits<std::int64_t>::max();
  } else if (value < -kTwoTo63) {
    integer = std::numeric_limits<std::int64_t>::min();
  } else {
    integer = static_cast<std::int64_t>(value);
  }
  const auto bits = static_cast<std::uint64_t>(integer);
  WriteUInt32(static_cast<std::uint32_t>(bits >> 32));
  WriteUInt32(static_cast<std::uint32_t>(bits));
}

void ByteBuffer::WriteBlock(const std::uint8_t* bytes, std::size_t size, const char* operation) {
  if (size > kMaxBlockSize) {
    throw Engine::ArgumentError(fmt::format("{}: {} bytes do not fit the 16-bit length (at most {})",
                                            operation, size, kMaxBlockSize));
  }
  WriteUShort(static_cast<std::uint16_t>(size));
  EnsureIncCapacity(size);
  const std::size_t at = Take(size, operation);
  if (size > 0) std::memcpy(m_data.data() + at, bytes, size);
}

void ByteBuffer::WriteUTF8(std::string_view text) {
  WriteBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "WriteUTF8");
}

void ByteBuffer::WriteBytes(std::span<const std::uint8_t> bytes) {
  WriteBlock(bytes.data(), bytes.size(), "WriteBytes");
}

void ByteBuffer::WriteVarInt(std::int32_t value) {
  auto pattern = static_cast<std::uint32_t>(value);
  while (pattern >= 0x80) {
    WriteByte(static_cast<std::uint8_t>((pattern & 0x7F) | 0x80));
    pattern >>= 7;
  }
  WriteByte(static_cast<std::uint8_t>(pattern));
}

}  // namespace HarlGame::Network
