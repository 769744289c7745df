#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "binding/detail/SmallBlocks.h"

namespace {

using Binding::Detail::SmallBlocks;

struct Block {
  std::uint8_t* bytes;
  std::size_t size;
  std::uint8_t fill;
};

void Fill(const Block& block) {
  std::memset(block.bytes, block.fill, block.size);
}

// The first `size` bytes still hold the block's fill.
bool Holds(const Block& block, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (block.bytes[i] != block.fill) return false;
  }
  return true;
}

// Live blocks never share bytes, and a block keeps its bytes through resizes (within a size class, across
// classes, and across the border to the system's blocks) and while others are freed and their memory taken
// again. Enough blocks for several chunks.
TEST(SmallBlocksTest, BlocksKeepTheirBytesThroughResizesAndReuse) {
  SmallBlocks blocks;
  std::vector<Block> live;
  for (std::size_t i = 0; i < 6000; ++i) {
    const std::size_t size = 1 + (i * 37) % (SmallBlocks::kLargest + 64);
    Block block{static_cast<std::uint8_t*>(blocks.Resize(nullptr, 0, size)), size,
                static_cast<std::uint8_t>(i)};
    ASSERT_NE(block.bytes, nullptr);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.bytes) % SmallBlocks::kGrain, 0u);
    Fill(block);
    live.push_back(block);
  }
  for (const Block& block : live) ASSERT_TRUE(Holds(block, block.size));

  const std::size_t sizes[] = {1, 15, 16, 17, 100, SmallBlocks::kLargest, SmallBlocks::kLargest + 1, 1000};
  for (std::size_t i = 0; i < live.size(); ++i) {
    Block& block = live[i];
    const std::size_t size = sizes[i % std::size(sizes)];
    block.bytes = static_cast<std::uint8_t*>(blocks.Resize(block.bytes, block.size, size));
    ASSERT_TRUE(Holds(block, std::min(block.size, size))) << block.size << " -> " << size;
    block.size = size;
    Fill(block);
  }
  for (std::size_t i = 0; i < live.size(); i += 2) blocks.Free(live[i].bytes, live[i].size);
  std::vector<Block> survivors;
  for (std::size_t i = 1; i < live.size(); i += 2) survivors.push_back(live[i]);
  for (std::size_t i = 0; i < 3000; ++i) {
    const std::size_t size = sizes[(i * 3) % std::size(sizes)];
    Block block{static_cast<std::uint8_t*>(blocks.Resize(nullptr, 0, size)), size, 0xEE};
    Fill(block);
    survivors.push_back(block);
  }
  for (const Block& block : survivors) EXPECT_TRUE(Holds(block, block.size));
  for (const Block& block : survivors) blocks.Free(block.bytes, block.size);
}

}  // namespace
