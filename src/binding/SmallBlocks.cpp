/*
 * Allocates small blocks from large chunks, with one free list per size class, and leaves bigger
 * sizes to malloc. Take prefers a freed block, then cuts from the current chunk, then gets a new
 * one. Chunks are returned only by the destructor, so every small block dies with the allocator.
 */
#include "binding/detail/SmallBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Binding::Detail {

SmallBlocks::~SmallBlocks() {
  while (m_chunks != nullptr) std::free(std::exchange(m_chunks, m_chunks->next));
}

void* SmallBlocks::Take(std::size_t sizeClass) {
  if (FreeBlock* block = m_free[sizeClass]) {
    m_free[sizeClass] = block->next;
    return block;
  }
  // Class 0 is one grain, so class 2 takes 3 * kGrain bytes.
  const std::size_t size = (sizeClass + 1) * kGrain;
  if (static_cast<std::size_t>(m_end - m_next) < size) {
    // The rest of the old chunk (less than one block of this class) goes to the classes it fits.
    while (static_cast<std::size_t>(m_end - m_next) >= kGrain) {
      const std::size_t rest = std::min<std::size_t>(static_cast<std::size_t>(m_end - m_next), kLargest);
      Free(m_next, rest - rest % kGrain);
      m_next += rest - rest % kGrain;
    }
    // Aligned for any object, so for kGrain; its first grain links the chunks.
    auto* chunk = static_cast<FreeBlock*>(std::malloc(kChunk));
    if (chunk == nullptr) return nullptr;
    chunk->next = std::exchange(m_chunks, chunk);
    m_next = reinterpret_cast<std::byte*>(chunk) + kGrain;
    m_end = reinterpret_cast<std::byte*>(chunk) + kChunk;
  }
  void* block = m_next;
  m_next += size;
  return block;
}

// The caller must pass the block's true old size, since it decides which allocator owns the block.
// When no memory is left the result is null and the old block stays intact.
void* SmallBlocks::Resize(void* block, std::size_t oldSize, std::size_t size) {
  const bool wasSmall = block != nullptr && oldSize <= kLargest;
  if (size <= kLargest) {
    // Both sizes round up to the same class, so the block already has the room.
    if (wasSmall && ClassOf(oldSize) == ClassOf(size)) return block;
    void* moved = Take(ClassOf(size));
    if (moved == nullptr || block == nullptr) return moved;
    std::memcpy(moved, block, std::min(oldSize, size));
    if (wasSmall) {
      Free(block, oldSize);
    } else {
      std::free(block);
    }
    return moved;
  }
  if (!wasSmall) return std::realloc(block, size);
  void* moved = std::malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, oldSize);
  Free(block, oldSize);
  return moved;
}

void SmallBlocks::Free(void* block, std::size_t size) {
  if (block == nullptr) return;
  if (size > kLargest) {
    std::free(block);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  // The link is written into the freed block itself, so the lists need no extra memory and the
  // last block freed is the first reused.
  freed->next = m_free[ClassOf(size)];
  m_free[ClassOf(size)] = freed;
}

}  // namespace Binding::Detail
