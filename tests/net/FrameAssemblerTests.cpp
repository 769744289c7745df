#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/FrameAssembler.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using HarlGame::Network::ByteBuffer;
using HarlGame::Network::FrameAssembler;

struct Frame {
  std::int32_t id;
  Bytes body;
  std::int32_t position;
  bool operator==(const Frame&) const = default;
};

Bytes ServerFrame(std::uint16_t id, const Bytes& body) {
  Bytes bytes{static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size()),
              static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// A stream of several frames: a short one, a signed id, id 101 with an empty body, and one longer than 256.
Bytes Stream(std::vector<Frame>& expected) {
  Bytes big(300);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::pair<std::uint16_t, Bytes>> frames = {
      {1004, {1, 2, 3}}, {0x9C40, {}}, {101, {}}, {2001, big}, {7, {0xFF}}};
  Bytes stream;
  for (const auto& [id, body] : frames) {
    const Bytes bytes = ServerFrame(id, body);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    expected.push_back({static_cast<std::int16_t>(id), body, 2});
  }
  return stream;
}

std::vector<Frame> Feed(FrameAssembler& assembler, const Bytes& stream, std::size_t from, std::size_t to,
                        std::vector<Frame> frames = {}) {
  assembler.Append(stream.data() + from, to - from, [&](std::int32_t id, std::shared_ptr<ByteBuffer> buffer) {
    const Bytes& raw = buffer->rawBuffer();
    frames.push_back({id, Bytes(raw.begin() + 2, raw.end()), buffer->Position()});
  });
  return frames;
}

TEST(FrameAssemblerTest, EverySplitPointGivesTheSameFramesInOrder) {
  std::vector<Frame> expected;
  const Bytes stream = Stream(expected);
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    FrameAssembler assembler;
    auto frames = Feed(assembler, stream, 0, cut);
    frames = Feed(assembler, stream, cut, stream.size(), frames);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(assembler.Pending(), 0u);
  }
}

TEST(FrameAssemblerTest, ByteByByteAndInRaggedChunks) {
  std::vector<Frame> expected;
  const Bytes stream = Stream(expected);
  for (std::size_t chunk : {1u, 2u, 3u, 5u, 64u}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    FrameAssembler assembler;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      frames = Feed(assembler, stream, at, std::min(stream.size(), at + chunk), frames);
    }
    EXPECT_EQ(frames, expected);
  }
}

TEST(FrameAssemblerTest, KeepsAnUnfinishedTail) {
  FrameAssembler assembler;
  const Bytes lengthOnly{0x00, 0x02};
  EXPECT_TRUE(Feed(assembler, lengthOnly, 0, 2).empty());
  EXPECT_EQ(assembler.Pending(), 2u);
  const Bytes rest{0x03, 0xE9, 0xAA, 0xBB};
  const auto frames = Feed(assembler, rest, 0, rest.size());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], (Frame{1001, {0xAA, 0xBB}, 2}));
}

}  // namespace
