#pragma once
// Cuts the game server's byte stream into frames: u16 L (body bytes), u16 id, body.
//
// The socket reads straight into Space(), the free end of the current slab (ReceiveSlab.h), and Received
// cuts every whole frame there into a record (its slab, the offset of its id and its length: id and body),
// without copying a byte. The unfinished tail — part of a frame, or one or two bytes of a length field —
// stays where it is while the slab has room for the rest; otherwise (little room left, or a frame that
// cannot end inside this slab) the tail moves to the start of a fresh slab, the one copy of a byte this
// makes, and the old slab stays alive for as long as its frames are referred to. A frame longer than a slab
// gets a slab of its own size. One thread at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "net/ByteBuffer.h"
#include "net/ReceiveSlab.h"

namespace HarlGame::Network {

class FrameAssembler {
 public:
  // 100 KiB, as the socket's own receive array.
  static constexpr std::size_t kSlabCapacity = 102400;

  explicit FrameAssembler(std::size_t slabCapacity = kSlabCapacity)
      : m_pool(slabCapacity < 8 ? 8 : slabCapacity), m_slab(m_pool.Acquire()) {}

  // Where the next bytes should arrive. Stays the same until Received, Append or Clear.
  std::span<std::uint8_t> Space() { return {m_slab->Bytes() + m_fill, m_slab->Capacity() - m_fill}; }

  // `count` bytes have arrived at the start of Space(): onFrame(id, slab, offset, length) for every whole
  // frame, in order, where the frame's id and body are the `length` bytes at slab.Bytes() + offset and the
  // id is read as a signed 16-bit number.
  template <class OnFrame>
  void Received(std::size_t count, OnFrame&& onFrame) {
    m_fill += count;
    const std::uint8_t* bytes = m_slab->Bytes();
    std::size_t cut = m_cut;
    while (m_fill - cut >= 3) {
      const std::size_t needed = (std::size_t{bytes[cut]} << 8 | bytes[cut + 1]) + 2;
      if (m_fill - cut - 2 < needed) break;  // incomplete: keep it from its length field on
      const auto id = static_cast<std::int16_t>((bytes[cut + 2] << 8) | bytes[cut + 3]);
      onFrame(std::int32_t{id}, *m_slab, static_cast<std::uint32_t>(cut + 2),
              static_cast<std::uint32_t>(needed));
      cut += 2 + needed;
    }
    m_cut = cut;
    MoveTailIfCramped();
  }

  // Bytes that arrived elsewhere: copied into Space() and cut, as many rounds as they take.
  template <class OnFrame>
  void Append(const std::uint8_t* bytes, std::size_t count, OnFrame&& onFrame) {
    while (count > 0) {
      const std::span<std::uint8_t> space = Space();
      const std::size_t n = count < space.size() ? count : space.size();
      std::memcpy(space.data(), bytes, n);
      Received(n, onFrame);
      bytes += n;
      count -= n;
    }
  }

  // A buffer over a frame that onFrame reported, cursor after the id; it keeps the slab alive.
  static ByteBuffer View(ReceiveSlab& slab, std::uint32_t offset, std::uint32_t length) {
    ByteBuffer buffer(std::span<std::uint8_t>(slab.Bytes() + offset, length), slab.shared_from_this());
    buffer.SetPosition(2);
    return buffer;
  }

  // Bytes of an unfinished frame waiting for the rest.
  std::size_t Pending() const { return m_fill - m_cut; }
  // Forgets the unfinished frame; the frames cut before it keep their bytes.
  void Clear() {
    m_cut = m_fill;
    MoveTailIfCramped();
  }

 private:
  void MoveTailIfCramped() {
    const std::size_t capacity = m_slab->Capacity();
    const std::size_t tail = m_fill - m_cut;
    const std::uint8_t* bytes = m_slab->Bytes();
    // The whole frame's size once its length field is in: it must end inside the slab it is read into.
    const std::size_t frame = tail >= 2 ? (std::size_t{bytes[m_cut]} << 8 | bytes[m_cut + 1]) + 4 : 0;
    if (capacity - m_fill >= capacity / 4 && m_cut + frame <= capacity) return;
    if (tail == 0 && m_cut == 0) return;  // an empty slab has all its room
    std::shared_ptr<ReceiveSlab> next = m_pool.Acquire(frame);
    std::memcpy(next->Bytes(), bytes + m_cut, tail);
    m_slab = std::move(next);
    m_cut = 0;
    m_fill = tail;
  }

  SlabPool m_pool;
  std::shared_ptr<ReceiveSlab> m_slab;  // being read into
  std::size_t m_cut = 0;                // where the unfinished tail starts
  std::size_t m_fill = 0;               // where the next bytes arrive
};

}  // namespace HarlGame::Network
