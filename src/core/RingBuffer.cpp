/*
 * Copies bytes into and out of a fixed array whose head and tail indexes wrap to 0 at its end.
 * Both directions follow the same order: settle the length, check the caller's span, copy in one
 * or two pieces, and move the index last. A push moves only the tail and a fetch only the head.
 */
#include "core/RingBuffer.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "core/Logger.h"
#include "engine/Errors.h"

namespace HarlGame::Core {

namespace {

// Negative values are ruled out first because the casts would turn them into huge numbers; adding
// as size_t also keeps the sum from overflowing int.
void CheckRange(std::size_t spanSize, int offset, int count, std::string_view what) {
  if (offset < 0 || count < 0 ||
      static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > spanSize) {
    throw Engine::OutOfRangeError(fmt::format("RingBuffer: {} of {} bytes cannot hold {} bytes at offset {}",
                                              what, spanSize, count, offset));
  }
}

}  // namespace

RingBuffer::RingBuffer(int maxSize) {
  Init(maxSize);
}

bool RingBuffer::Init(int maxSize) {
  // A refused size changes no member, and the constructor ignores the result.
  if (maxSize <= 0) return false;
  m_buff.assign(static_cast<std::size_t>(maxSize), 0);
  m_buffHead = 0;
  m_buffTail = 0;
  m_buffMaxSize = maxSize;
  return true;
}

int RingBuffer::GetDataLen() const {
  // With size 8, head 6 and tail 2 the data wraps, and 2 + 8 - 6 gives 4 bytes.
  return m_buffHead <= m_buffTail ? m_buffTail - m_buffHead : m_buffTail + m_buffMaxSize - m_buffHead;
}

bool RingBuffer::PushData(std::span<const std::uint8_t> src, int offset, int dataLen) {
  const int stored = GetDataLen();
  // With size 8 and 5 bytes stored, 2 more fit and 3 are refused, since filling the last slot
  // would make tail equal to head.
  if (dataLen + stored >= m_buffMaxSize) {
    Logger::Warning("ring buffer is full now, in data[{0}] new data[{1}]", stored, dataLen);
    return false;
  }
  CheckRange(src.size(), offset, dataLen, "source");
  const auto* from = src.data() + offset;
  // With size 8 and tail 6, 5 bytes split into 2 at the end and 3 at the start, leaving the tail
  // at 3.
  if (m_buffTail + dataLen > m_buffMaxSize) {
    const int first = m_buffMaxSize - m_buffTail;
    const int rest = m_buffTail + dataLen - m_buffMaxSize;
    Logger::Assert(rest > 0);
    std::copy_n(from, first, m_buff.data() + m_buffTail);
    std::copy_n(from + first, rest, m_buff.data());
    m_buffTail = rest;
  } else {
    std::copy_n(from, dataLen, m_buff.data() + m_buffTail);
    // Data that ends exactly at the array's end takes this branch, and the modulo turns index 8 of
    // 8 into 0.
    m_buffTail = (m_buffTail + dataLen) % m_buffMaxSize;
  }
  return true;
}

int RingBuffer::FetchData(std::span<std::uint8_t> dest, int offset, int dataLen) {
  dataLen = std::min(dataLen, GetDataLen());
  // Leaving here also keeps a buffer without storage away from the modulo by zero below; a
  // negative request is returned unchanged.
  if (dataLen <= 0) return dataLen;
  CheckRange(dest.size(), offset, dataLen, "destination");
  auto* to = dest.data() + offset;
  if (m_buffHead + dataLen > m_buffMaxSize) {
    const int first = m_buffMaxSize - m_buffHead;
    const int rest = m_buffHead + dataLen - m_buffMaxSize;
    Logger::Assert(first < dataLen);
    Logger::Assert(m_buffTail > 0);
    std::copy_n(m_buff.data() + m_buffHead, first, to);
    std::copy_n(m_buff.data(), rest, to + first);
    m_buffHead = rest;
  } else {
    std::copy_n(m_buff.data() + m_buffHead, dataLen, to);
    m_buffHead = (m_buffHead + dataLen) % m_buffMaxSize;
  }
  return dataLen;
}

void RingBuffer::Clear() {
  m_buffHead = 0;
  m_buffTail = 0;
}

}  // namespace HarlGame::Core
