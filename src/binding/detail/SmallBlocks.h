#pragma once
// Internal: the memory of a Lua state's small objects. A busy state makes and collects small objects by the
// million (the userdata of each received frame's buffer, short strings, closures, small tables); freed
// blocks are kept by size class for the next object of that size, so that each costs a list pop and push
// instead of a malloc and a free, and reuses memory that is mapped and likely in cache. Blocks above
// kLargest bytes are the system's. Nothing returns to the system before the state closes: a state's small
// objects stay at their peak.
// Threads: one state's, like everything of the state.
#include <array>
#include <cstddef>

namespace Binding::Detail {

class SmallBlocks {
 public:
  static constexpr std::size_t kGrain = 16;  // block sizes are multiples of it, and so is their alignment
  static constexpr std::size_t kLargest = 256;

  SmallBlocks() = default;
  ~SmallBlocks();
  SmallBlocks(const SmallBlocks&) = delete;
  SmallBlocks& operator=(const SmallBlocks&) = delete;

  // As realloc, for a block of oldSize bytes (0 for no block) that this object handed out; size > 0.
  // Null when the system is out of memory (the block is then unchanged).
  void* Resize(void* block, std::size_t oldSize, std::size_t size);
  // A block of `size` bytes that this object handed out; null is ignored.
  void Free(void* block, std::size_t size);

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kClasses = kLargest / kGrain;

  static std::size_t ClassOf(std::size_t size) { return (size - 1) / kGrain; }
  void* Take(std::size_t sizeClass);

  std::array<FreeBlock*, kClasses> m_free{};
  FreeBlock* m_chunks = nullptr;  // every chunk, newest first
  std::byte* m_next = nullptr;    // the unused rest of the newest chunk
  std::byte* m_end = nullptr;
};

}  // namespace Binding::Detail
