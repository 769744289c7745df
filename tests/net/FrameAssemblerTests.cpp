// The reassembly cuts the same frames, in the same order, however the stream is split into receives and
// however its frames fall across slabs; a frame's bytes stay as they arrived for as long as its buffer lives.
#include "net/FrameAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using HarlGame::Network::ByteBuffer;
using HarlGame::Network::FrameAssembler;
using HarlGame::Network::ReceiveSlab;

struct Frame {
  std::int32_t id;
  Bytes body;
  std::int32_t position;
  bool operator==(const Frame&) const = default;
};

Bytes ServerFrame(std::uint16_t id, const Bytes& body) {
  Bytes bytes(4 + body.size());
  bytes[0] = static_cast<std::uint8_t>(body.size() >> 8);
  bytes[1] = static_cast<std::uint8_t>(body.size());
  bytes[2] = static_cast<std::uint8_t>(id >> 8);
  bytes[3] = static_cast<std::uint8_t>(id);
  std::copy(body.begin(), body.end(), bytes.begin() + 4);
  return bytes;
}

// A stream of several frames: a short one, a signed id, id 101 with an empty body, one longer than 256 (and
// than the small slabs below), and one more.
Bytes Stream(std::vector<Frame>& expected) {
  Bytes big(300);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::pair<std::uint16_t, Bytes>> frames = {
      {1004, {1, 2, 3}}, {0x9C40, {}}, {101, {}}, {2001, big}, {7, {0xFF}}, {1005, {9, 8, 7, 6, 5, 4, 3}}};
  Bytes stream;
  for (const auto& [id, body] : frames) {
    const Bytes bytes = ServerFrame(id, body);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    expected.push_back({static_cast<std::int16_t>(id), body, 2});
  }
  return stream;
}

// Feeds the receives as the socket does (into Space(), at most its size each time; a receive larger than
// the space arrives in several) and keeps a buffer over every frame, read only once everything is in: a
// slab reused too early would show in them.
class Receiver {
 public:
  explicit Receiver(std::size_t slabCapacity) : m_assembler(slabCapacity) {}

  void Receive(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      const auto space = m_assembler.Space();
      const std::size_t n = std::min(count, space.size());
      std::copy(bytes, bytes + n, space.begin());
      m_assembler.Received(
          n, [this](std::int32_t id, ReceiveSlab& slab, std::uint32_t offset, std::uint32_t length) {
            m_ids.push_back(id);
            m_buffers.push_back(FrameAssembler::View(slab, offset, length));
          });
      bytes += n;
      count -= n;
    }
  }
  std::vector<Frame> Frames() const {
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < m_buffers.size(); ++i) {
      const auto raw = m_buffers[i].rawBuffer();
      frames.push_back({m_ids[i], Bytes(raw.begin() + 2, raw.end()), m_buffers[i].Position()});
    }
    return frames;
  }
  FrameAssembler& Assembler() { return m_assembler; }

 private:
  FrameAssembler m_assembler;
  std::vector<std::int32_t> m_ids;
  std::vector<ByteBuffer> m_buffers;
};

// Slabs of 100 KiB, and ones so small that the frames keep running over their ends (and one frame is
// longer than a slab).
const std::size_t kSlabSizes[] = {FrameAssembler::kSlabCapacity, 64, 37, 8};

TEST(FrameAssemblerTest, EverySplitPointGivesTheSameFramesInOrder) {
  std::vector<Frame> expected;
  Bytes stream = Stream(expected);
  // Twice over, so that the second pass starts wherever the first left the slab.
  const Bytes once = stream;
  stream.insert(stream.end(), once.begin(), once.end());
  const std::vector<Frame> half = expected;
  expected.insert(expected.end(), half.begin(), half.end());
  for (const std::size_t slab : kSlabSizes) {
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
      SCOPED_TRACE("slabs of " + std::to_string(slab) + ", cut at " + std::to_string(cut));
      Receiver receiver(slab);
      receiver.Receive(stream.data(), cut);
      receiver.Receive(stream.data() + cut, stream.size() - cut);
      ASSERT_EQ(receiver.Frames(), expected);
      EXPECT_EQ(receiver.Assembler().Pending(), 0u);
    }
  }
}

TEST(FrameAssemblerTest, ByteByByteAndInRaggedChunks) {
  std::vector<Frame> expected;
  const Bytes stream = Stream(expected);
  for (const std::size_t slab : kSlabSizes) {
    for (std::size_t chunk : {1u, 2u, 3u, 5u, 64u, 1000u}) {
      SCOPED_TRACE("slabs of " + std::to_string(slab) + ", chunks of " + std::to_string(chunk));
      Receiver receiver(slab);
      for (std::size_t at = 0; at < stream.size(); at += chunk) {
        receiver.Receive(stream.data() + at, std::min(stream.size() - at, chunk));
      }
      EXPECT_EQ(receiver.Frames(), expected);
    }
  }
}

TEST(FrameAssemblerTest, AppendCopiesBytesFromElsewhere) {
  std::vector<Frame> expected;
  const Bytes stream = Stream(expected);
  FrameAssembler assembler(37);
  std::vector<Frame> frames;
  assembler.Append(stream.data(), stream.size(),
                   [&](std::int32_t id, ReceiveSlab& slab, std::uint32_t offset, std::uint32_t length) {
                     const ByteBuffer buffer = FrameAssembler::View(slab, offset, length);
                     frames.push_back({id, Bytes(buffer.rawBuffer().begin() + 2, buffer.rawBuffer().end()),
                                       buffer.Position()});
                   });
  EXPECT_EQ(frames, expected);
}

TEST(FrameAssemblerTest, KeepsAnUnfinishedTailAndClearForgetsIt) {
  Receiver receiver(FrameAssembler::kSlabCapacity);
  const Bytes lengthOnly{0x00, 0x02};
  receiver.Receive(lengthOnly.data(), lengthOnly.size());
  EXPECT_TRUE(receiver.Frames().empty());
  EXPECT_EQ(receiver.Assembler().Pending(), 2u);
  const Bytes rest{0x03, 0xE9, 0xAA, 0xBB};
  receiver.Receive(rest.data(), rest.size());
  ASSERT_EQ(receiver.Frames().size(), 1u);
  EXPECT_EQ(receiver.Frames()[0], (Frame{1001, {0xAA, 0xBB}, 2}));

  // A new connection: half a frame of the old one is not the start of the new one's data.
  const Bytes half{0x00, 0x05, 0x03};
  receiver.Receive(half.data(), half.size());
  receiver.Assembler().Clear();
  EXPECT_EQ(receiver.Assembler().Pending(), 0u);
  const Bytes next = ServerFrame(1002, {0x01});
  receiver.Receive(next.data(), next.size());
  ASSERT_EQ(receiver.Frames().size(), 2u);
  EXPECT_EQ(receiver.Frames()[1], (Frame{1002, {0x01}, 2}));
  EXPECT_EQ(receiver.Frames()[0], (Frame{1001, {0xAA, 0xBB}, 2}));
}

}  // namespace
