#include "net/ByteBuffer.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <utf8.h>

#include "engine/Errors.h"

namespace HarlGame::Network {

ByteBuffer::ByteBuffer() : m_bytes(m_inline.data()), m_size(kInitialCapacity) {}

ByteBuffer::ByteBuffer(std::vector<std::uint8_t> data)
    : m_owned(std::move(data)), m_bytes(m_owned.data()), m_size(static_cast<std::int32_t>(m_owned.size())) {}

ByteBuffer::ByteBuffer(std::span<std::uint8_t> bytes, std::shared_ptr<const void> owner)
    : m_owner(std::move(owner)), m_bytes(bytes.data()), m_size(static_cast<std::int32_t>(bytes.size())) {}

void ByteBuffer::OwnCopyOf(const std::uint8_t* bytes, std::int32_t size) {
  const auto count = static_cast<std::size_t>(size);
  if (size <= kInitialCapacity) {
    std::memcpy(m_inline.data(), bytes, count);
    m_owned.clear();
    m_bytes = m_inline.data();
  } else {
    m_owned.assign(bytes, bytes + count);
    m_bytes = m_owned.data();
  }
  m_owner.reset();
  m_size = size;
}

void ByteBuffer::TakeArrayOf(ByteBuffer& other) noexcept {
  if (other.IsInline()) {
    m_inline = other.m_inline;
    m_bytes = m_inline.data();
  } else {
    m_bytes = other.m_bytes;  // a vector's move keeps its array where it is
  }
  m_owned = std::move(other.m_owned);
  m_owner = std::move(other.m_owner);
  m_size = std::exchange(other.m_size, 0);
  m_pos = std::exchange(other.m_pos, 0);
  other.m_bytes = nullptr;
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : m_bytes(nullptr), m_size(0), m_pos(other.m_pos) {
  OwnCopyOf(other.m_bytes, other.m_size);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) {
    OwnCopyOf(other.m_bytes, other.m_size);
    m_pos = other.m_pos;
  }
  return *this;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept : m_bytes(nullptr), m_size(0) {
  TakeArrayOf(other);
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) TakeArrayOf(other);
  return *this;
}

std::vector<std::uint8_t> ByteBuffer::ToArray() const {
  if (m_pos < 0 || m_pos > m_size) {
    throw Engine::OutOfRangeError(
        fmt::format("ToArray: position {} lies outside the buffer of {} bytes", m_pos, m_size));
  }
  return {m_bytes, m_bytes + m_pos};
}

void ByteBuffer::Grow(std::size_t size) {
  const std::int64_t needed = static_cast<std::int64_t>(m_pos) + static_cast<std::int64_t>(size);
  if (needed <= m_size) return;  // a cursor before the array: the write fails instead
  // Exactly this length, not the vector's geometric growth: Length reports the array as it stands.
  const std::size_t length = static_cast<std::size_t>(m_size) + size + kGrowthSlack;
  std::vector<std::uint8_t> grown;
  grown.reserve(length);
  grown.assign(m_bytes, m_bytes + m_size);
  grown.resize(length, 0);
  m_owned.swap(grown);
  m_owner.reset();
  m_bytes = m_owned.data();
  m_size = static_cast<std::int32_t>(length);
}

void ByteBuffer::ThrowOutside(std::size_t size, const char* operation) const {
  throw Engine::OutOfRangeError(fmt::format(
      "{}: {} byte(s) at position {} lie outside the buffer of {} bytes", operation, size, m_pos, m_size));
}

std::string ByteBuffer::ReadUTF8() {
  const std::uint16_t size = ReadUShort();
  const std::size_t at = Take(size, "ReadUTF8");
  const auto* begin = m_bytes + at;
  // Valid text (the usual case) is taken as it stands; only invalid sequences need the replacing decoder.
  if (utf8::is_valid(begin, begin + size)) return {reinterpret_cast<const char*>(begin), size};
  std::string text;
  text.reserve(size);
  utf8::replace_invalid(begin, begin + size, std::back_inserter(text));
  return text;
}

std::vector<std::uint8_t> ByteBuffer::ReadBytes() {
  const std::uint16_t size = ReadUShort();
  const std::size_t at = Take(size, "ReadBytes");
  return {m_bytes + at, m_bytes + at + size};
}

std::int32_t ByteBuffer::ReadVarIntRest(std::uint32_t result) {
  std::uint32_t byte = 0x80;
  int shift = 7;
  // A last byte with its top bit set ends the value at the end of the array rather than failing.
  while ((byte & 0x80) != 0 && m_pos < m_size) {
    byte = m_bytes[static_cast<std::size_t>(m_pos++)];
    if (shift < 32) {
      result |= (byte & 0x7F) << shift;
      shift += 7;
    }
  }
  return static_cast<std::int32_t>(result);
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
  const std::size_t at = Room(size, operation);
  if (size > 0) std::memcpy(m_bytes + at, bytes, size);
}

void ByteBuffer::WriteUTF8(std::string_view text) {
  WriteBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "WriteUTF8");
}

void ByteBuffer::WriteBytes(std::span<const std::uint8_t> bytes) {
  WriteBlock(bytes.data(), bytes.size(), "WriteBytes");
}

}  // namespace HarlGame::Network
