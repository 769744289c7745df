#pragma once
// Little-endian reading and writing of the bundle file and of the asset payloads inside it.
//
// ByteReader never reads outside its span: every read checks the remaining length first, and the first
// failed read latches Failed() so that a decoder can read a whole record and check once at the end. Reads
// after a failure return zero values. Strings are a 32-bit length followed by that many bytes.
// Used on any thread; each reader or writer belongs to one thread at a time.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::ByteIO {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  bool Failed() const { return m_failed; }
  void Fail() { m_failed = true; }
  std::size_t Position() const { return m_position; }
  std::size_t Remaining() const { return m_failed ? 0 : m_bytes.size() - m_position; }
  bool AtEnd() const { return !m_failed && m_position == m_bytes.size(); }

  std::uint8_t U8() { return Fixed<std::uint8_t>(); }
  std::uint16_t U16() { return Fixed<std::uint16_t>(); }
  std::uint32_t U32() { return Fixed<std::uint32_t>(); }
  std::uint64_t U64() { return Fixed<std::uint64_t>(); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }

  std::span<const std::uint8_t> Bytes(std::size_t count) {
    if (count > Remaining()) {
      m_failed = true;
      return {};
    }
    auto slice = m_bytes.subspan(m_position, count);
    m_position += count;
    return slice;
  }
  std::string String() {
    const std::uint32_t length = U32();
    const auto bytes = Bytes(length);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

 private:
  template <class T>
  T Fixed() {
    const auto bytes = Bytes(sizeof(T));
    if (bytes.empty()) return T{};
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    return value;
  }

  std::span<const std::uint8_t> m_bytes;
  std::size_t m_position = 0;
  bool m_failed = false;
};

class ByteWriter {
 public:
  void U8(std::uint8_t value) { m_bytes.push_back(value); }
  void U16(std::uint16_t value) { Fixed(value); }
  void U32(std::uint32_t value) { Fixed(value); }
  void U64(std::uint64_t value) { Fixed(value); }
  void I32(std::int32_t value) { Fixed(static_cast<std::uint32_t>(value)); }
  void F32(float value) { Fixed(std::bit_cast<std::uint32_t>(value)); }
  void Bytes(std::span<const std::uint8_t> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  }
  void String(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    Bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }

  std::size_t Size() const { return m_bytes.size(); }
  std::vector<std::uint8_t>& Data() { return m_bytes; }
  std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

 private:
  template <class T>
  void Fixed(T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
      m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  std::vector<std::uint8_t> m_bytes;
};

}  // namespace Engine::ByteIO
