/*
 * Checks how long a C++ reference keeps a Lua value alive, and on which thread it may be used or
 * dropped. The fixture leaves a table that only ref holds, and its tests drop, move or use ref,
 * mostly asking the weak probe afterwards whether the table is gone. The last test destroys the
 * state before its references.
 */
#include <memory>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "binding/LuaState.h"
#include "engine/Errors.h"

namespace {

// A table referenced only from C++: a weak probe shows whether the collector may take it.
class HeldTableTest : public ::testing::Test {
 protected:
  HeldTableTest() {
    lua.Run("probe = setmetatable({}, {__mode = 'v'}) held = {} probe[1] = held", "=test");
    ref = lua.GetGlobal<Binding::LuaTable>("held");
    // Cleared only after ref has taken the table, or a collection could remove it first.
    lua.Run("held = nil", "=test");
  }

  bool Collected() {
    return lua.Run<bool>("collectgarbage() collectgarbage() return probe[1] == nil", "=test");
  }

  Binding::LuaState lua;
  Binding::LuaTable ref;
};

TEST_F(HeldTableTest, OwnerThreadDropFreesAtOnce) {
  EXPECT_FALSE(Collected());
  ref.Reset();
  EXPECT_TRUE(Collected());
}

TEST_F(HeldTableTest, DropOnAnotherThreadWaitsForTheNextTick) {
  // Joined before the check, so the drop has already happened and only its release is pending.
  std::thread([moved = std::move(ref)]() mutable { moved.Reset(); }).join();
  EXPECT_FALSE(Collected());
  lua.Tick();
  EXPECT_TRUE(Collected());
}

TEST_F(HeldTableTest, MovingKeepsOneReferenceAndAssignmentReleasesTheOld) {
  Binding::LuaTable other = std::move(ref);
  EXPECT_TRUE(ref.Empty());
  EXPECT_TRUE(other.Valid());
  EXPECT_FALSE(Collected());
  other = lua.NewTable();
  EXPECT_TRUE(Collected());
}

TEST_F(HeldTableTest, UseOnAnotherThreadIsRefused) {
  bool refused = false;
  // Caught inside the thread, because an exception leaving a thread function ends the process.
  std::thread([&] {
    try {
      ref.Get<int>("x");
    } catch (const Engine::InvalidOperationError&) {
      refused = true;
    }
  }).join();
  EXPECT_TRUE(refused);
}

TEST(LuaRefTest, ReferencesOutliveTheirStateHarmlessly) {
  auto lua = std::make_unique<Binding::LuaState>();
  lua->Run("t = {x = 1} function f() return 1 end", "=test");
  auto table = lua->GetGlobal<Binding::LuaTable>("t");
  auto function = lua->GetGlobal<Binding::LuaFunction>("f");
  // A second reference to the same table, to be dropped on another thread once the state is gone.
  auto offThread = lua->GetGlobal<Binding::LuaTable>("t");
  lua.reset();

  EXPECT_FALSE(table.Valid());
  EXPECT_THROW(table.Get<int>("x"), Engine::InvalidOperationError);
  EXPECT_THROW(function.Call<int>(), Engine::InvalidOperationError);
  std::thread([moved = std::move(offThread)]() mutable { moved.Reset(); }).join();
  table.Reset();
}

}  // namespace
