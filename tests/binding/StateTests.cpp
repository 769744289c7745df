/*
 * Covers the Lua state itself: printing, libraries, module loading, environments, table access,
 * errors and garbage collection. Most tests run a short script and compare what C++ reads back, or
 * catch the LuaError and check its message and traceback. The chunk name given to Run or Load
 * comes back as the prefix of error positions, so the expected strings depend on it and on the
 * line layout of the scripts.
 */
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "BindingTestSupport.h"
#include "binding/Class.h"
#include "binding/LuaState.h"
#include "engine/Errors.h"

namespace {

using BindingTest::ConsoleCapture;
using BindingTest::ErrorOf;

TEST(LuaStateTest, PrintWritesOneLineToThePlainChannel) {
  ConsoleCapture console;
  Binding::LuaState lua;
  // The arguments mix plain values with a table that print must convert through __tostring. They
  // arrive joined by tabs as one entry, without a trailing newline.
  lua.Run("print(1, 'a', nil, true, 2.5, setmetatable({}, {__tostring = function() return 'T' end}))",
          "=test");
  const auto lines = console.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, Engine::LogType::Log);
  EXPECT_EQ(lines[0].text, "1\ta\tnil\ttrue\t2.5\tT");
}

TEST(LuaStateTest, StandardLibrariesAreOpen) {
  Binding::LuaState lua;
  EXPECT_TRUE(lua.Run<bool>(
      "return string.format('%d', 3) == '3' and table.concat({1, 2}) == '12' and math.floor(2.5) == 2 and"
      " type(os.time()) == 'number' and io.write ~= nil and coroutine.wrap ~= nil and utf8.char(72) == 'H' "
      "and"
      " debug.traceback ~= nil and package.searchers ~= nil",
      "=test"));
}

// Serves modules from a map and records each name asked for, so a test can see which requires
// reached the searcher and in what order.
class SearcherTest : public ::testing::Test {
 protected:
  SearcherTest() {
    lua.AddModuleSearcher([this](const std::string& name) -> std::optional<Binding::ModuleChunk> {
      requested.push_back(name);
      // A C++ exception here has to arrive in the requiring script as a Lua error.
      if (name == "broken") throw Engine::Error("read failed: filePath=broken.lua");
      const auto it = modules.find(name);
      // An empty result passes the name on to the next searcher.
      if (it == modules.end()) return std::nullopt;
      // Lua takes a leading @ as the mark of a file name and leaves it out of error positions:
      // "@bad.lua" is reported as "bad.lua:1:".
      return Binding::ModuleChunk{it->second, "@" + name + ".lua"};
    });
  }

  std::map<std::string, std::string> modules;
  std::vector<std::string> requested;
  // Declared last and so destroyed first, while the containers its searcher uses still exist.
  Binding::LuaState lua;
};

TEST_F(SearcherTest, RequireLoadsModulesThroughTheSearcher) {
  // The chunk receives the module name and the chunk name as its varargs, and requires a second
  // module while it is itself still loading.
  modules["ui.login.Panel"] =
      "local M = {name = ..., file = select(2, ...)} M.inner = require('ui.common') return M";
  modules["ui.common"] = "return 'common'";
  lua.Run(R"(
    local panel = require('ui.login.Panel')
    assert(panel.name == 'ui.login.Panel' and panel.file == '@ui.login.Panel.lua' and panel.inner == 'common')
    assert(require('ui.login.Panel') == panel)   -- loaded once
  )",
          "=test");
  // The second require of the panel adds no entry, because Lua answers it from package.loaded.
  EXPECT_EQ(requested, (std::vector<std::string>{"ui.login.Panel", "ui.common"}));
}

TEST_F(SearcherTest, SearchersRunInTheOrderAddedBeforeTheFileSearchers) {
  modules["shared"] = "return 'first'";
  // The fixture's searcher was added earlier, so it wins for 'shared', which both know. It has no
  // 'second', so that name falls through to this one.
  lua.AddModuleSearcher([](const std::string& name) -> std::optional<Binding::ModuleChunk> {
    if (name == "shared" || name == "second") return Binding::ModuleChunk{"return 'second'", "=second"};
    return std::nullopt;
  });
  EXPECT_EQ(lua.Run<std::string>("return require('shared') .. require('second')", "=test"), "firstsecond");
  // package.preload still comes first.
  EXPECT_EQ(lua.Run<std::string>(
                "package.preload.shared2 = function() return 'pre' end return require('shared2')", "=test"),
            "pre");
}

TEST_F(SearcherTest, FailuresReachTheRequiringCode) {
  // This source fails to compile, so the error names the module and its chunk. The next one
  // compiles and fails while running, so its own message comes through without that wrapping.
  modules["bad"] = "return {";
  modules["raising"] = "error('top-level failure')";
  // Raised inside require, so without the requiring line, as Lua's own searchers do.
  EXPECT_EQ(ErrorOf(lua, "require('broken')"), "read failed: filePath=broken.lua");
  EXPECT_EQ(ErrorOf(lua, "require('bad')"),
            "error loading module 'bad' from '@bad.lua':\n\tbad.lua:1: unexpected symbol near <eof>");
  EXPECT_EQ(ErrorOf(lua, "require('raising')"), "raising.lua:1: top-level failure");
  // Only part of the text is compared, since Lua's file searchers also list the paths they tried,
  // which depend on the installation.
  const std::string missing = ErrorOf(lua, "require('nowhere')");
  EXPECT_NE(missing.find("module 'nowhere' not found:\n\tno field package.preload['nowhere']\n\tno module "
                         "'nowhere' in the host's searcher"),
            std::string::npos)
      << missing;
}

TEST(LuaStateTest, ChunkRunsInTheEnvironmentTableGiven) {
  Binding::LuaState lua;
  Binding::LuaTable env = lua.NewTable();
  env.Set("base", 40);
  // Both the read of base and the write of answer go to env: 40 + 2 gives 42 there, while the
  // global answer stays nil and reads as nullopt.
  lua.Run("answer = base + 2", "=env", &env);
  EXPECT_EQ(env.Get<int>("answer"), 42);
  EXPECT_EQ(lua.GetGlobal<std::optional<int>>("answer"), std::nullopt);
  lua.Run("answer = 1", "=global");
  EXPECT_EQ(lua.GetGlobal<int>("answer"), 1);
}

TEST(LuaStateTest, TableFieldsReadAndWriteThroughMetamethods) {
  Binding::LuaState lua;
  lua.Run(R"(
    Base = {greeting = 'hi'}
    Main = setmetatable({count = 3, list = {10, 20}}, {__index = Base})
    Faulty = setmetatable({}, {__index = function(t, k) error('no ' .. k) end})
  )",
          "=test");
  const auto main = lua.GetGlobal<Binding::LuaTable>("Main");
  EXPECT_EQ(main.Get<int>("count"), 3);
  // Main has no greeting of its own; the value comes from Base through __index.
  EXPECT_EQ(main.Get<std::string>("greeting"), "hi");
  EXPECT_EQ(main.Get<Binding::LuaTable>("list").Get<int>(2), 20);
  EXPECT_EQ(main.Get<std::optional<std::string>>("missing"), std::nullopt);
  main.Set("name", std::string("main"));
  EXPECT_EQ(lua.Run<std::string>("return Main.name", "=test"), "main");

  try {
    // The field exists but holds the string 'hi', so the conversion fails, not the lookup, and the
    // error names the field.
    main.Get<int>("greeting");
    ADD_FAILURE() << "no InvalidCastError";
  } catch (const Engine::InvalidCastError& error) {
    EXPECT_STREQ(error.what(), "field 'greeting': number expected, got string");
  }
  try {
    lua.GetGlobal<Binding::LuaTable>("Faulty").Get<int>("x");
    ADD_FAILURE() << "no LuaError";
  } catch (const Binding::LuaError& error) {
    EXPECT_EQ(error.Message(), "test:4: no x");
  }
  // Values left on the Lua stack by the failed reads above would show here.
  EXPECT_EQ(lua_gettop(lua.Raw()), 0);
}

TEST(LuaStateTest, ErrorsCarryTheMessageAndTheTraceback) {
  Binding::LuaState lua;
  try {
    lua.Run("local function inner() error('boom') end\nlocal function outer() inner() end\nouter()",
            "=chunk");
    ADD_FAILURE() << "no LuaError";
  } catch (const Binding::LuaError& error) {
    EXPECT_EQ(error.Message(), "chunk:1: boom");
    EXPECT_EQ(error.Traceback().rfind("stack traceback:", 0), 0u);
    EXPECT_NE(error.Traceback().find("chunk:1: in upvalue 'inner'"), std::string::npos) << error.Traceback();
    EXPECT_NE(error.Traceback().find("chunk:2:"), std::string::npos) << error.Traceback();
    EXPECT_EQ(std::string(error.what()), error.Message() + "\n" + error.Traceback());
  }
  try {
    lua.Run("error(setmetatable({}, {__tostring = function() return 'custom' end}))", "=chunk");
    ADD_FAILURE() << "no LuaError";
  } catch (const Binding::LuaError& error) {
    EXPECT_EQ(error.Message(), "custom");
  }
  try {
    // Load only compiles, so no function is running when it fails and the traceback is empty.
    lua.Load("return return", "=syntax");
    ADD_FAILURE() << "no LuaError";
  } catch (const Binding::LuaError& error) {
    EXPECT_EQ(error.Message(), "syntax:1: unexpected symbol near 'return'");
    EXPECT_TRUE(error.Traceback().empty());
  }
  EXPECT_EQ(lua_gettop(lua.Raw()), 0);
}

struct Probe {};

TEST(LuaStateTest, TracebackShowsWhereTheScriptStands) {
  Binding::LuaState lua;
  std::string seen;
  Binding::Class<Probe>(lua, "Probe").StaticMethod("Where", [&] { seen = lua.Traceback(); });
  lua.Run("local function deep() Probe.Where() end\ndeep()", "=where");
  EXPECT_NE(seen.find("where:1: in local 'deep'"), std::string::npos) << seen;
  EXPECT_NE(seen.find("where:2:"), std::string::npos) << seen;
}

TEST(LuaStateTest, TickCollectsGarbageStepByStepAndReportsAFailingFinaliser) {
  Binding::LuaState lua;
  lua.Run("setmetatable({}, {__gc = function() collected = true end})", "=test");
  // The table is garbage as soon as the script ends, but one Tick need not finish a collection
  // cycle. The limit makes a finaliser that never runs fail the test instead of hanging it.
  for (int tick = 0; tick < 10000 && !lua.GetGlobal<bool>("collected"); ++tick) lua.Tick();
  EXPECT_TRUE(lua.GetGlobal<bool>("collected"));

  lua.Run("setmetatable({}, {__gc = function() error('finaliser failed') end})", "=test");
  bool reported = false;
  for (int tick = 0; tick < 10000 && !reported; ++tick) {
    try {
      lua.Tick();
    } catch (const Binding::LuaError& error) {
      reported = true;
      EXPECT_NE(error.Message().find("finaliser failed"), std::string::npos) << error.Message();
    }
  }
  EXPECT_TRUE(reported);
}

}  // namespace
