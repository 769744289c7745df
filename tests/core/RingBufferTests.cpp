/*
 * Tests a byte queue in fixed circular storage: pushing, fetching, wrapping at the end and
 * refusing bad arguments. A push stores all its bytes or none, while a fetch returns at most what
 * is there. A full buffer is a normal result with a warning, but a span too small for the request
 * raises an error.
 */
#include "core/RingBuffer.h"

#include <cstdint>
#include <deque>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "core/CoreTestSupport.h"
#include "engine/Errors.h"

namespace HarlGame::Core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives count consecutive bytes from first on, so a lost or misplaced byte shows up in a
// comparison.
Bytes Sequence(int count, std::uint8_t first) {
  Bytes bytes(static_cast<std::size_t>(count));
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

class RingBufferTest : public Testing::LoggerTest {};

TEST_F(RingBufferTest, HoldsOneByteLessThanItsSizeAndWarnsWhenFull) {
  RingBuffer ring(8);
  // One of the 8 bytes stays unused, so 7 is the most it holds.
  EXPECT_EQ(ring.GetCapacity(), 7);
  EXPECT_TRUE(ring.CanPushData(7));
  EXPECT_FALSE(ring.CanPushData(8));
  EXPECT_TRUE(ring.PushData(Sequence(7, 1), 0, 7));
  EXPECT_FALSE(ring.PushData(Sequence(1, 9), 0, 1));
  EXPECT_EQ(ring.GetDataLen(), 7);

  const auto lines = m_capture->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::WARNING);
  EXPECT_EQ(Testing::LineBody(lines[0].text), "ring buffer is full now, in data[7] new data[1]");

  Bytes out(7);
  EXPECT_EQ(ring.FetchData(out, 0, 7), 7);
  EXPECT_EQ(out, Sequence(7, 1));
}

TEST_F(RingBufferTest, WrapsAroundTheEndOfItsStorage) {
  RingBuffer ring(8);
  Bytes out(16);
  ASSERT_TRUE(ring.PushData(Sequence(5, 0), 0, 5));
  ASSERT_EQ(ring.FetchData(out, 0, 5), 5);
  // Both indices stand at 5 here. Six bytes fill places 5, 6, 7, 0, 1 and 2, which leaves the tail
  // at 3.
  ASSERT_TRUE(ring.PushData(Sequence(6, 10), 0, 6));
  EXPECT_EQ(ring.GetDbgTail(), 3);
  EXPECT_EQ(ring.GetDataLen(), 6);
  // The request is cut to the 6 bytes held before the span is checked; 100 bytes would not fit in
  // out.
  ASSERT_EQ(ring.FetchData(out, 2, 100), 6);
  EXPECT_EQ(Bytes(out.begin() + 2, out.begin() + 8), Sequence(6, 10));
  EXPECT_EQ(ring.GetDataLen(), 0);
  EXPECT_EQ(ring.FetchData(out, 0, 1), 0);

  // Filling exactly to the end puts the tail back at 0.
  ring.Clear();
  ASSERT_TRUE(ring.PushData(Sequence(3, 0), 0, 3));
  ASSERT_EQ(ring.FetchData(out, 0, 3), 3);
  ASSERT_TRUE(ring.PushData(Sequence(5, 0), 0, 5));
  EXPECT_EQ(ring.GetDbgTail(), 0);
  EXPECT_TRUE(m_capture->Lines().empty());
}

// Runs the same uneven pushes and fetches on the ring and on a std::deque, and compares results
// and length each round. Refused pushes and fetches larger than the content are part of the
// pattern.
TEST_F(RingBufferTest, MatchesAQueueOverALongMixedRun) {
  RingBuffer ring(13);
  std::deque<std::uint8_t> model;
  std::uint8_t next = 0;
  Bytes out(32);
  const int pushes[] = {5, 7, 0, 12, 3, 9, 1, 11, 4, 6, 2, 8};
  const int fetches[] = {3, 6, 1, 12, 0, 5, 20, 2, 7, 4, 9, 1};
  for (int round = 0; round < 40; ++round) {
    const int push = pushes[round % std::size(pushes)];
    const Bytes data = Sequence(push, next);
    // Size 13 holds 12 bytes, so a push fits only while the total stays below 13.
    const bool fits = static_cast<int>(model.size()) + push < 13;
    ASSERT_EQ(ring.PushData(data, 0, push), fits) << "round " << round;
    if (fits) {
      model.insert(model.end(), data.begin(), data.end());
      // The counter moves on only after an accepted push, and wraps from 255 to 0 like the bytes
      // from Sequence.
      next = static_cast<std::uint8_t>(next + push);
    }
    const int fetch = fetches[round % std::size(fetches)];
    const int got = ring.FetchData(out, 0, fetch);
    ASSERT_EQ(got, std::min<int>(fetch, static_cast<int>(model.size()))) << "round " << round;
    for (int i = 0; i < got; ++i) {
      ASSERT_EQ(out[static_cast<std::size_t>(i)], model.front()) << "round " << round;
      model.pop_front();
    }
    ASSERT_EQ(ring.GetDataLen(), static_cast<int>(model.size()));
  }
}

TEST_F(RingBufferTest, SpansTooSmallRaiseWithoutMovingTheIndices) {
  RingBuffer ring(8);
  // Offset 1 plus 3 bytes runs past a span of 3; a negative count is refused in the same way.
  EXPECT_THROW(ring.PushData(Sequence(3, 0), 1, 3), Engine::OutOfRangeError);
  EXPECT_THROW(ring.PushData(Sequence(3, 0), 0, -1), Engine::OutOfRangeError);
  EXPECT_EQ(ring.GetDataLen(), 0);
  EXPECT_EQ(ring.GetDbgTail(), 0);

  ASSERT_TRUE(ring.PushData(Sequence(4, 0), 0, 4));
  Bytes small(3);
  // Four bytes are ready but the span takes three. The error comes before any byte is consumed, so
  // the length stays 4.
  EXPECT_THROW(ring.FetchData(small, 0, 4), Engine::OutOfRangeError);
  EXPECT_EQ(ring.GetDataLen(), 4);
  EXPECT_EQ(ring.FetchData(small, 1, 2), 2);
}

// A size of zero or less gives a ring that refuses pushes and returns 0 bytes, without raising.
TEST_F(RingBufferTest, WithoutStorageItAcceptsNothing) {
  for (int size : {0, -4}) {
    RingBuffer ring(size);
    Bytes data(1);
    EXPECT_FALSE(ring.PushData(data, 0, 1));
    EXPECT_EQ(ring.FetchData(data, 0, 1), 0);
    EXPECT_EQ(ring.GetDataLen(), 0);
  }
}

}  // namespace
}  // namespace HarlGame::Core
