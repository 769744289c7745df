/*
 * Checks that configuration records are read from a Lua global table, ConfigManager, into C++
 * structs, and which of the results are cached. The tests install their own ConfigManager in the
 * process-wide Lua environment, call the provider and then read Lua globals back to see what the
 * script was asked for. The fixture's destructor removes the manager, but found records stay in
 * the cache of their type, so the tests stay independent only by using a different
 * ConfigRecord<N>.
 */
#include "lua/ConfigProvider.h"

#include <gtest/gtest.h>

#include "binding/LuaError.h"
#include "engine/Errors.h"

#include <string>
#include <tuple>

#include "lua/ItemConfig.h"
#include "lua/LuaApp.h"
#include "support/CoreFixture.h"

namespace {

using HarlGame::ConfigField;
using HarlGame::ConfigProvider;
using HarlGame::ItemConfig;
using HarlGame::LuaApp;

// Every provider type keeps its own caches for the whole process, so each test reads its own type.
template <int N>
struct ConfigRecord : ConfigProvider<ConfigRecord<N>> {
  int id = 0;
  std::string label = "none";
  static auto Fields() {
    return std::make_tuple(ConfigField<ConfigRecord, int>{"id", &ConfigRecord::id},
                           ConfigField<ConfigRecord, std::string>{"label", &ConfigRecord::label});
  }
};

class ConfigProviderTest : public TestSupport::CoreTest {
 protected:
  // The environment outlives the test, so the manager must be removed here. `selects` and `kinds`
  // stay behind until kManager runs again and resets them.
  ~ConfigProviderTest() override { Env().Run("ConfigManager = nil", "=reset"); }
  static Binding::LuaState& Env() { return LuaApp::instance().LuaEnv(); }
  static int Calls() { return Env().Run<int>("return selects", "=calls"); }
};

// Records exist for even keys; every call is counted.
constexpr const char* kManager = R"lua(
  selects, kinds = 0, {}
  ConfigManager = {
    SelectConfig = function(kind, key)
      selects = selects + 1
      kinds[#kinds + 1] = kind
      if key % 2 == 0 then return {id = key, label = "record " .. key} end
    end,
    GetConfigAllLines = function(kind)
      kinds[#kinds + 1] = kind
      return {{id = 1, label = "one"}, {id = 2}}
    end,
  }
)lua";

TEST_F(ConfigProviderTest, GetAsksOncePerFoundKeyAndAgainForAMissingOne) {
  Env().Run(kManager, "=manager");
  const auto first = ConfigRecord<1>::Get(4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->label, "record 4");
  EXPECT_EQ(ConfigRecord<1>::Get(4), first);
  EXPECT_EQ(Calls(), 1);
  // Odd keys give nil, and a null result is not cached: key 4 cost one call for two reads, key 3
  // costs one for each, so the count goes from 1 to 3.
  EXPECT_EQ(ConfigRecord<1>::Get(3), nullptr);
  EXPECT_EQ(ConfigRecord<1>::Get(3), nullptr);
  EXPECT_EQ(Calls(), 3);

  // From here on a call into the manager raises an error, so a result for key 4 can only come from
  // the cache.
  Env().Run("ConfigManager.SelectConfig = function() error('changed') end", "=change");
  EXPECT_EQ(ConfigRecord<1>::Get(4)->label, "record 4") << "found once, kept for good";
}

TEST_F(ConfigProviderTest, ItemConfigAsksForItsKindAndReadsEveryField) {
  Env().Run(R"lua(
    ConfigManager = {SelectConfig = function(kind, key)
      lastKind = kind
      return {id = key, name = "Sword", itemType = 2, subType = 3, assistId = 4, repeatNum = 5, useLv = 6,
              quality = 7, icon = 8}
    end}
  )lua",
            "=items");
  const auto item = ItemConfig::Get(101);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Env().GetGlobal<std::string>("lastKind"), "ItemConfig");
  EXPECT_EQ(std::tie(item->id, item->name, item->itemType, item->subType, item->assistId, item->repeatNum,
                     item->useLv, item->quality, item->icon),
            std::make_tuple(101, std::string("Sword"), 2, 3, 4, 5, 6, 7, 8));
}

TEST_F(ConfigProviderTest, AllLinesAreFetchedOnEveryCall) {
  Env().Run(kManager, "=manager");
  const auto lines = ConfigRecord<2>::GetConfigAllLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].label, "one");
  EXPECT_EQ(lines[1].label, "none") << "a missing field keeps its default";
  // The result is dropped because only the entry added to `kinds` matters: two calls give a length
  // of 2.
  ConfigRecord<2>::GetConfigAllLines();
  EXPECT_EQ(Env().Run<int>("return #kinds", "=kinds"), 2);
  EXPECT_EQ(Env().Run<std::string>("return kinds[1]", "=kind"), "ConfigRecord<2>");
}

TEST_F(ConfigProviderTest, NothingWithoutTheManagerAndErrorsFromIt) {
  // A ConfigManager that is not a table counts as absent: a null record and an empty list, not an
  // error.
  Env().Run("ConfigManager = 5", "=none");
  EXPECT_EQ(ConfigRecord<3>::Get(2), nullptr);
  EXPECT_TRUE(ConfigRecord<3>::GetConfigAllLines().empty());

  Env().Run(kManager, "=manager");
  EXPECT_NE(ConfigRecord<3>::Get(2), nullptr) << "looked up again while missing";

  // The string 'x' cannot fill the int field `id`, which raises a cast error, while an error
  // raised by the script itself arrives as LuaError. Types 4 and 5 are used nowhere else, so no
  // cached record can answer instead.
  Env().Run("ConfigManager.SelectConfig = function() return {id = 'x'} end", "=bad");
  EXPECT_THROW(ConfigRecord<4>::Get(1), Engine::InvalidCastError);
  Env().Run("ConfigManager.SelectConfig = function() error('no data') end", "=failing");
  EXPECT_THROW(ConfigRecord<5>::Get(1), Binding::LuaError);
}

}  // namespace
