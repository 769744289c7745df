#include "net/ByteBuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

#include <fmt/format.h>
#include <utf8.h>

#include "engine/Errors.h"

namespace HarlGame::Network {

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF), with runs of ASCII taken
// eight bytes at a time: received texts are mostly ASCII.
bool IsValidUtf8(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  while (i < size) {
    std::uint64_t word;
    if (size - i >= sizeof word) {
      std::memcpy(&word, bytes + i, sizeof word);
      const std::uint64_t high = word & kHighBits;
      if (high == 0) {
        i += sizeof word;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        i += static_cast<std::size_t>(std::countr_zero(high)) / 8;  // the ASCII before the first other byte
      }
    }
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The second byte's range depends on the lead byte; the others are plain continuation bytes.
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

ByteBuffer::ByteBuffer()
    : m_inline{},
      m_bytes(m_inline.data()),
      m_capacity(kInlineCapacity),
      m_ready(kInitialCapacity),
      m_size(kInitialCapacity) {}

// The object's own bytes are left unset where the array lies elsewhere.
// NOLINTBEGIN(cppcoreguidelines-pro-type-member-init)
ByteBuffer::ByteBuffer(const ByteBuffer& other)
    : m_bytes(nullptr), m_capacity(0), m_ready(0), m_size(0), m_pos(other.m_pos) {
  OwnCopyOf(other);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept : m_bytes(nullptr), m_capacity(0), m_ready(0), m_size(0) {
  TakeArrayOf(other);
}
// NOLINTEND(cppcoreguidelines-pro-type-member-init)

void ByteBuffer::OwnCopyOf(const ByteBuffer& other) {
  // Only what other holds in memory is copied: the zero tail after it stays to be made on demand.
  const auto present = static_cast<std::size_t>(other.m_ready);
  std::size_t capacity = present;
  if (present <= static_cast<std::size_t>(kInlineCapacity)) {
    capacity = kInlineCapacity;
    if (present > 0) std::memcpy(m_inline.data(), other.m_bytes, present);
    std::memset(m_inline.data() + present, 0, capacity - present);
    m_grown.reset();
    m_bytes = m_inline.data();
  } else {
    m_grown.reset(static_cast<std::uint8_t*>(std::malloc(present)));
    if (!m_grown) throw std::bad_alloc();
    std::memcpy(m_grown.get(), other.m_bytes, present);
    m_bytes = m_grown.get();
  }
  m_handed = {};
  m_owner.reset();
  m_capacity = static_cast<std::int32_t>(capacity);
  m_size = other.m_size;
  m_ready = std::min(m_size, m_capacity);
}

void ByteBuffer::TakeArrayOf(ByteBuffer& other) noexcept {
  if (other.IsInline()) {
    m_inline = other.m_inline;
    m_bytes = m_inline.data();
  } else {
    m_bytes = other.m_bytes;  // a vector's or a unique_ptr's move keeps its array where it is
  }
  m_handed = std::move(other.m_handed);
  m_owner = std::move(other.m_owner);
  m_grown = std::move(other.m_grown);
  m_capacity = std::exchange(other.m_capacity, 0);
  m_ready = std::exchange(other.m_ready, 0);
  m_size = std::exchange(other.m_size, 0);
  m_pos = std::exchange(other.m_pos, 0);
  other.m_bytes = nullptr;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) {
    OwnCopyOf(other);
    m_pos = other.m_pos;
  }
  return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) TakeArrayOf(other);
  return *this;
}

std::span<const std::uint8_t> ByteBuffer::WrittenOutside() const {
  if (m_pos < 0 || m_pos > m_size) {
    throw Engine::OutOfRangeError(
        fmt::format("ToArray: position {} lies outside the buffer of {} bytes", m_pos, m_size));
  }
  Reallocate(m_pos);
  return {m_bytes, static_cast<std::size_t>(m_pos)};
}

void ByteBuffer::Reallocate(std::int64_t needed) const {
  const std::int64_t doubled =
      std::min<std::int64_t>(std::int64_t{m_capacity} * 2, std::numeric_limits<std::int32_t>::max());
  const auto capacity = static_cast<std::size_t>(std::max(needed, doubled));
  const auto present = static_cast<std::size_t>(m_capacity);
  // Allocated memory grows in place where the allocator can; other bytes are copied over and let go.
  const bool allocated = m_grown && m_bytes == m_grown.get();
  void* grown = std::realloc(allocated ? m_grown.get() : nullptr, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  if (allocated) static_cast<void>(m_grown.release());
  m_grown.reset(static_cast<std::uint8_t*>(grown));
  if (!allocated && present > 0) std::memcpy(m_grown.get(), m_bytes, present);
  std::memset(m_grown.get() + present, 0, capacity - present);
  m_bytes = m_grown.get();
  m_handed = {};
  m_owner.reset();
  m_capacity = static_cast<std::int32_t>(capacity);
  m_ready = std::min(m_size, m_capacity);
}

void ByteBuffer::MakeReadable(std::size_t size, const char* operation) {
  const std::int64_t end = std::int64_t{m_pos} + static_cast<std::int64_t>(size);
  if (m_pos < 0 || end > m_size) ThrowOutside(size, operation);
  Reallocate(end);  // inside the array, in the zero tail not yet made
}

void ByteBuffer::MakeWritable(std::size_t size, const char* operation) {
  const std::int64_t end = std::int64_t{m_pos} + static_cast<std::int64_t>(size);
  if (end > m_size) {
    const std::int64_t length = std::int64_t{m_size} + static_cast<std::int64_t>(size) + kGrowthSlack;
    if (length > std::numeric_limits<std::int32_t>::max()) ThrowOutside(size, operation);
    m_size = static_cast<std::int32_t>(length);
    // A grown array is the buffer's own: wrapped or handed-in bytes are copied over.
    if (!OwnsMemory()) Reallocate(std::min(end, length));
    m_ready = std::min(m_size, m_capacity);
  }
  // A cursor before the array, or so far past it that the growth does not reach it, fails the write.
  if (m_pos < 0 || end > m_size) ThrowOutside(size, operation);
  if (end > m_capacity) Reallocate(end);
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
  if (IsValidUtf8(begin, size)) return {reinterpret_cast<const char*>(begin), size};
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
    if (m_pos >= m_ready) Reallocate(std::int64_t{m_pos} + 1);  // the zero tail, made where it is read
    byte = m_bytes[static_cast<std::size_t>(m_pos++)];
    if (shift < 32) {
      result |= (byte & 0x7F) << shift;
      shift += 7;
    }
  }
  return static_cast<std::int32_t>(result);
}

std::int64_t ByteBuffer::SaturateToInt64(double value) noexcept {
  if (std::isnan(value)) return 0;
  return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

void ByteBuffer::WriteBlockGrowing(const std::uint8_t* bytes, std::size_t size, const char* operation) {
  if (size > kMaxBlockSize) {
    throw Engine::ArgumentError(fmt::format("{}: {} bytes do not fit the 16-bit length (at most {})",
                                            operation, size, kMaxBlockSize));
  }
  WriteUShort(static_cast<std::uint16_t>(size));
  const std::size_t at = Room(size, operation);
  if (size > 0) std::memcpy(m_bytes + at, bytes, size);
}

}  // namespace HarlGame::Network
