#pragma once
// Received bytes live in slabs: blocks of about 100 KiB that the socket reads into directly and that each
// frame cut from them points into, so a frame's bytes are never copied on their way to the scripts. A slab
// is shared: by the reassembly while it still reads into it, by the queue for the frames waiting in it, and
// by every buffer a script still holds over one of its frames. When the last of them lets go it returns to
// its pool for the next reads, so a steady stream allocates nothing.
//
// Threads: a pool may be used from any thread (it has its own lock); a slab's bytes are written only by the
// reassembly, before any frame over them is handed on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace HarlGame::Network {

class ReceiveSlab : public std::enable_shared_from_this<ReceiveSlab> {
 public:
  explicit ReceiveSlab(std::size_t capacity);

  std::uint8_t* Bytes() noexcept { return m_bytes.get(); }
  std::size_t Capacity() const noexcept { return m_capacity; }

 private:
  std::unique_ptr<std::uint8_t[]> m_bytes;
  std::size_t m_capacity;
};

class SlabPool {
 public:
  // Slabs of `capacity` bytes; at most `keep` unused ones are kept for reuse.
  explicit SlabPool(std::size_t capacity, std::size_t keep = 8);

  // A slab of at least `minimum` bytes: a recycled one of the pool's capacity, or, for more than that, one
  // made for the purpose and freed after use.
  std::shared_ptr<ReceiveSlab> Acquire(std::size_t minimum = 0);
  std::size_t Capacity() const noexcept { return m_capacity; }

 private:
  struct Shelf {
    std::mutex lock;
    std::vector<std::unique_ptr<ReceiveSlab>> free;
    std::size_t keep;
  };

  std::size_t m_capacity;
  std::shared_ptr<Shelf> m_shelf;  // the slabs out return to it while the pool lives
};

}  // namespace HarlGame::Network
