/*
 * Drives LuaApp through its lifecycle with small scripts written to a temporary folder, and checks
 * which functions of the Lua table Main run, how modules are found and how failures surface. The
 * fixture turns on editor mode, in which scripts are files under `src`; some tests switch to the
 * archive table luaDict_ or to the Windows player. Main.lua must be in place before OnInit, which
 * loads it and calls Main.Init. The mode, the folder and the archive table are process-wide, so
 * the fixture sets the first two up before a test and empties the table after it.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "binding/LuaError.h"
#include "core/AppConst.h"
#include "engine/Application.h"
#include "lua/LuaApp.h"
#include "lua/LuaScriptReader.h"
#include "support/CoreFixture.h"

namespace {

using HarlGame::AppConst;
using HarlGame::LuaApp;

// Records every entry call into the global list `calls`, readable from the test.
constexpr const char* kRecordingMain = R"(
calls = {}
local function record(name) calls[#calls + 1] = name end
Main = {}
function Main.Init() record("Init") return true end
function Main.Start() record("Start") end
function Main.Update() record("Update") end
function Main.LateUpdate() record("LateUpdate") end
function Main.Destroy() record("Destroy") end
function Main.Quit() record("Quit") end
)";

class LuaAppTest : public TestSupport::CoreTest {
 protected:
  LuaAppTest() {
    // The process id keeps test processes that run side by side out of each other's folder; a
    // leftover folder of the same name is removed first.
    folder = std::filesystem::temp_directory_path() / ("harl-luaapp-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "src");
    Engine::Application::SetDataPath(folder.string());
    AppConst::EditorMode = true;
    AppConst::SrcDir = "src";
  }
  ~LuaAppTest() override {
    AppConst::EditorMode = true;
    // The table is static, so an entry left here would be found as a script by a later test.
    HarlGame::LuaScriptReader::luaDict_.clear();
    std::filesystem::remove_all(folder);
  }

  // Writes a script below `src`, creating the folders of a path such as a/b.lua and replacing an
  // earlier script of that name. The stream is a temporary, so the file is flushed and closed when
  // the statement ends and can be loaded at once.
  void Script(const std::string& path, const std::string& code) {
    const auto file = folder / "src" / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << code;
  }

  std::string Calls(LuaApp& lua) {
    return lua.LuaEnv().Run<std::string>("return table.concat(calls, ',')", "calls");
  }

  std::filesystem::path folder;
};

TEST_F(LuaAppTest, EntryFunctionsAreCalledInLifecycleOrder) {
  Script("Main.lua", kRecordingMain);
  LuaApp lua;
  ASSERT_TRUE(lua.OnInit());
  lua.OnStart();
  lua.OnUpdate();
  lua.OnLateUpdate();
  // The pause adds nothing to the expected list, as kRecordingMain has no function that records
  // one.
  lua.OnApplicationPause(true);
  lua.OnApplicationQuit();
  lua.OnDestroy();
  lua.OnUpdate();  // the per-frame callbacks are gone after OnDestroy
  EXPECT_EQ(Calls(lua), "Init,Start,Update,LateUpdate,Quit,Destroy");
}

// Quit is kept apart from the per-frame callbacks: it still runs after OnDestroy, but a second
// OnApplicationQuit adds no entry.
TEST_F(LuaAppTest, QuitSurvivesDestroyButRunsOnce) {
  Script("Main.lua", kRecordingMain);
  LuaApp lua;
  ASSERT_TRUE(lua.OnInit());
  lua.OnDestroy();
  lua.OnApplicationQuit();
  lua.OnApplicationQuit();
  EXPECT_EQ(Calls(lua), "Init,Destroy,Quit");
}

TEST_F(LuaAppTest, DottedAndSlashedModuleNamesLoadTheSamePath) {
  Script("a/b.lua", "loads = (loads or 0) + 1 return { name = 'a/b' }");
  // Lua's require caches a module under the name it was given, so "a.b" and "a/b" are two entries
  // although both lead to a/b.lua. The file therefore runs twice and `loads` ends at 2.
  Script("Main.lua", R"(
    local dotted = require("a.b")
    local slashed = require("a/b")
    Main = { Init = function() return dotted.name == "a/b" and slashed.name == "a/b" and loads == 2 end }
  )");
  LuaApp lua;
  EXPECT_TRUE(lua.OnInit());
  // The argument is rewritten in place even when nothing is loaded: the dot in "main.lua" becomes
  // a slash and ".lua" is appended, which gives "main/lua.lua".
  std::string path = "main.lua";
  EXPECT_FALSE(lua.LuaLoaderFromRes(path));  // in editor mode a missing file is simply not this loader's
  EXPECT_EQ(path, "main/lua.lua");
}

TEST_F(LuaAppTest, InitFailures) {
  struct Case {
    const char* main;
    bool entryMissing;
  };
  for (const Case& c : {Case{"Other = {}", true}, Case{"Main = {}", false},
                        Case{"Main = { Init = function() return nil end }", false},
                        Case{"Main = { Init = function() return false end }", false}}) {
    SCOPED_TRACE(c.main);
    // The check below looks at the first error, so the errors of the previous case have to go.
    console.Clear();
    Script("Main.lua", c.main);
    LuaApp lua;
    EXPECT_FALSE(lua.OnInit());
    const auto errors = console.Texts(Engine::LogType::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "lua init failed");
    // Only a script that leaves no Main table reports the missing entry first. A Main without
    // Init, or an Init that returns nil or false, fails without that message, though "lua init
    // failed" still comes last.
    EXPECT_EQ(errors.front() == "find GameLogicMain entry failed", c.entryMissing);
  }
}

TEST_F(LuaAppTest, ScriptErrorsLeaveTheCallWithTheirTraceback) {
  Script("Main.lua", "require('missing.module')");
  {
    AppConst::EditorMode = false;  // a player has no other source than the archive
    const std::string code = "require('missing.module')";
    HarlGame::LuaScriptReader::luaDict_["Main.lua"] = std::vector<std::uint8_t>(code.begin(), code.end());
    LuaApp lua;
    try {
      lua.OnInit();
      FAIL() << "expected a Lua error";
    } catch (const Binding::LuaError& e) {
      // The message carries the path after conversion, so "missing.module" appears as
      // missing/module.lua.
      EXPECT_NE(std::string(e.what()).find(
                    "read byte[] by Assets/res/scripts.byte file error: filePath=missing/module.lua"),
                std::string::npos);
    }
  }
  AppConst::EditorMode = true;
  Script("Main.lua",
         "Main = { Init = function() return true end, Update = function() error('tick failed') end }");
  LuaApp lua;
  ASSERT_TRUE(lua.OnInit());
  EXPECT_THROW(lua.OnUpdate(), Binding::LuaError);
  EXPECT_THROW(lua.OnUpdate(), Binding::LuaError);  // called again next frame
}

TEST_F(LuaAppTest, SourcesByPlatform) {
  // Editor: an empty file counts as missing.
  Script("Main.lua", "");
  {
    LuaApp lua;
    EXPECT_THROW(lua.OnInit(), Binding::LuaError);
  }
  // A player reads the archive table.
  AppConst::EditorMode = false;
  Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
  // Init returns a string here: as in Lua's own conditions, it counts as success, unlike the nil
  // and false of the failure cases.
  const std::string code = "Main = { Init = function() return 'from archive' end }";
  HarlGame::LuaScriptReader::luaDict_["Main.lua"] = std::vector<std::uint8_t>(code.begin(), code.end());
  {
    LuaApp lua;
    EXPECT_TRUE(lua.OnInit());
  }
  // The Windows desktop player prefers a file in the working folder, and an empty one is an empty module.
  Engine::Application::SetPlatform(Engine::RuntimePlatform::WindowsPlayer);
  // The working folder belongs to the whole process. It is put back before the fixture deletes the
  // folder that the test moved into.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder / "src");
  Script("Empty.lua", "");
  Script("Main.lua", "local e = require('Empty') Main = { Init = function() return e == true end }");
  {
    LuaApp lua;
    EXPECT_TRUE(lua.OnInit());  // an empty module returns nothing, so require gives true
  }
  std::filesystem::current_path(previous);
}

}  // namespace
