#include "net/ReceiveSlab.h"

#include <utility>

namespace HarlGame::Network {

ReceiveSlab::ReceiveSlab(std::size_t capacity)
    : m_bytes(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), m_capacity(capacity) {}

SlabPool::SlabPool(std::size_t capacity, std::size_t keep)
    : m_capacity(capacity), m_shelf(std::make_shared<Shelf>()) {
  m_shelf->keep = keep;
}

std::shared_ptr<ReceiveSlab> SlabPool::Acquire(std::size_t minimum) {
  if (minimum > m_capacity) return std::make_shared<ReceiveSlab>(minimum);
  std::unique_ptr<ReceiveSlab> slab;
  {
    std::lock_guard lock(m_shelf->lock);
    if (!m_shelf->free.empty()) {
      slab = std::move(m_shelf->free.back());
      m_shelf->free.pop_back();
    }
  }
  if (!slab) slab = std::make_unique<ReceiveSlab>(m_capacity);
  // The deleter holds the shelf weakly: it lives as long as the slab's control block, which a shelved slab
  // keeps alive through its own weak self-reference, so a strong hold would make a cycle that is never freed.
  return {slab.release(), [weakShelf = std::weak_ptr<Shelf>(m_shelf)](ReceiveSlab* used) {
            std::unique_ptr<ReceiveSlab> owned(used);
            const auto shelf = weakShelf.lock();
            if (!shelf) return;
            std::lock_guard lock(shelf->lock);
            if (shelf->free.size() < shelf->keep) shelf->free.push_back(std::move(owned));
          }};
}

}  // namespace HarlGame::Network
