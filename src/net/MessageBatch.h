#pragma once
// The network manager's queued messages: received frames as records of where their bytes are, and the
// buffers of synthetic messages and of what scripts queue beside them, in one order. A record is four plain
// fields, so queueing a receive's frames and taking a batch apart cost a copy of 24 bytes a frame and
// nothing else; the batch holds the slabs its frames lie in (and, for the drain, the buffers over them).
// Not synchronised: the manager's queue lock guards the batches it shares.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/ReceiveSlab.h"

namespace HarlGame::Network {

struct QueuedMessage {
  std::int32_t key;
  std::uint32_t offset;  // a frame's id in its slab; for a buffer, its index in the batch's buffers
  std::uint32_t length;  // a frame's id and body
  ReceiveSlab* slab;     // null for a buffer
};

struct MessageBatch {
  std::vector<QueuedMessage> messages;
  std::vector<std::shared_ptr<ByteBuffer>> buffers;
  std::vector<std::shared_ptr<ReceiveSlab>> slabs;  // every slab a frame of `messages` lies in
  std::size_t delivered = 0;                        // while a drain runs: the messages handed over

  void AddBuffer(std::int32_t key, std::shared_ptr<ByteBuffer> buffer) {
    messages.push_back({key, static_cast<std::uint32_t>(buffers.size()), 0, nullptr});
    buffers.push_back(std::move(buffer));
  }
  void AddFrame(std::int32_t key, ReceiveSlab& slab, std::uint32_t offset, std::uint32_t length) {
    // The slab is held from its first frame on: the reassembly may move on and let it go meanwhile.
    if (slabs.empty() || slabs.back().get() != &slab) slabs.push_back(slab.shared_from_this());
    messages.push_back({key, offset, length, &slab});
  }
  // Moves all of `other` to the end of this batch.
  void Append(MessageBatch& other) {
    const auto base = static_cast<std::uint32_t>(buffers.size());
    const std::size_t first = messages.size();
    messages.insert(messages.end(), other.messages.begin(), other.messages.end());
    if (base != 0) {
      for (std::size_t i = first; i < messages.size(); ++i) {
        if (messages[i].slab == nullptr) messages[i].offset += base;
      }
    }
    for (auto& buffer : other.buffers) buffers.push_back(std::move(buffer));
    for (auto& slab : other.slabs) {
      if (slabs.empty() || slabs.back() != slab) slabs.push_back(std::move(slab));
    }
    other.Clear();
  }
  // Drops the messages already delivered, keeping the rest in order.
  void DropDelivered() {
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(delivered));
    delivered = 0;
  }
  void Clear() {
    messages.clear();
    buffers.clear();
    slabs.clear();
    delivered = 0;
  }
};

}  // namespace HarlGame::Network
