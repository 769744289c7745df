/*
 * Checks that Begin and Cancel each advance one counter, which invalidates ids taken earlier: the
 * first Begin gives 1, Cancel moves past it, and the next Begin gives 3.
 */
#include "core/AsyncOper.h"

#include <gtest/gtest.h>

namespace HarlGame::Core {
namespace {

TEST(AsyncOper, OnlyTheLatestGenerationIsValid) {
  AsyncOper oper;
  EXPECT_EQ(oper.CurrOperId(), 0u);
  oper.Begin();
  const std::uint32_t first = oper.CurrOperId();
  EXPECT_EQ(first, 1u);
  EXPECT_TRUE(oper.IsCurrOperValid(first));

  oper.Cancel();
  EXPECT_FALSE(oper.IsCurrOperValid(first));
  oper.Begin();
  EXPECT_EQ(oper.CurrOperId(), 3u);
  EXPECT_TRUE(oper.IsCurrOperValid(3));
  EXPECT_FALSE(oper.IsCurrOperValid(first));
}

}  // namespace
}  // namespace HarlGame::Core
