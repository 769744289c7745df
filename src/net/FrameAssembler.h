#pragma once
// Cuts the game server's byte stream into frames: u16 L (body bytes), u16 id, body. Received bytes are
// appended to one stream; every whole frame is copied into its own ByteBuffer (cursor after the id, read as
// a signed 16-bit number) and handed on; the unfinished tail — part of a frame, or one or two bytes of a
// length field — stays, in order, until more bytes arrive. One thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/ByteBuffer.h"

namespace HarlGame::Network {

class FrameAssembler {
 public:
  template <class OnFrame>
  void Append(const std::uint8_t* bytes, std::size_t count, OnFrame&& onFrame) {
    m_stream.insert(m_stream.end(), bytes, bytes + count);
    std::size_t position = 0;
    while (m_stream.size() - position >= 3) {
      const std::size_t needed = (std::size_t{m_stream[position]} << 8 | m_stream[position + 1]) + 2;
      if (m_stream.size() - position - 2 < needed) break;  // incomplete: keep it from its length field on
      position += 2;
      const auto begin = m_stream.begin() + static_cast<std::ptrdiff_t>(position);
      auto buffer = std::make_shared<ByteBuffer>(
          std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(needed)));
      position += needed;
      const std::int32_t id = buffer->ReadShort();
      onFrame(id, std::move(buffer));
    }
    m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(position));
  }

  // Bytes of an unfinished frame waiting for the rest.
  std::size_t Pending() const { return m_stream.size(); }
  void Clear() {
    m_stream.clear();
    m_stream.shrink_to_fit();
  }

 private:
  std::vector<std::uint8_t> m_stream;
};

}  // namespace HarlGame::Network
