// harlhost --watch: a real host runs a game from a scripts folder and a source asset folder while the test
// edits them; every step waits on the host's output with a deadline.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ServerProcess.h"

namespace {

namespace fs = std::filesystem;

class WatchTest : public ::testing::Test {
 protected:
  WatchTest() : root(fs::temp_directory_path() / ("harl-watch-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "src" / "game");
    fs::create_directories(root / "Assets" / "Tables");
  }
  ~WatchTest() override { fs::remove_all(root); }

  // Written beside the file and renamed over it, as editors save.
  void Write(const fs::path& file, const std::string& text) {
    const fs::path partial = file.string() + ".partial";
    std::ofstream(partial) << text;
    fs::rename(partial, file);
  }
  static std::string Greeter(const std::string& word) {
    return "local M = {}\nfunction M.Text() return '" + word +
           "' end\nfunction M.OnReload(old) print('OnReload after ' .. old.Text()) end\nreturn M\n";
  }

  fs::path root;
};

TEST_F(WatchTest, AChangedScriptRunsInTheRunningGameAndAChangedAssetOnItsNextLoad) {
  Write(root / "src" / "game" / "greeter.lua", Greeter("one"));
  Write(root / "Assets" / "Tables" / "Motd.txt", "first message");
  Write(root / "src" / "Main.lua", R"(
    require("game.greeter")
    Main = { Init = function() return true end }
    local shown, motd, op
    function Main.Update()
      local text = package.loaded["game.greeter"].Text()
      if text ~= shown then shown = text print("greeter says " .. text) end
      op = op or HarlGame.ResourceManager.instance:LoadTextAssetAsync("Tables/Motd")
      if op.isDone then
        local buffer = op.asset and op.asset.buffer
        if buffer ~= motd then motd = buffer print("motd: " .. tostring(buffer)) end
        op = nil
      end
    end
  )");
  TestSupport::ServerProcess host(
      HARLHOST_PATH, {"--platform", "windows-editor", "--boot-scene", "direct", "--data-path", root.string(),
                      "--render", "none", "--watch", "--seconds", "60"});
  ASSERT_NE(host.ReadLineWith("greeter says one"), "");
  ASSERT_NE(host.ReadLineWith("motd: first message"), "");

  Write(root / "src" / "game" / "greeter.lua", Greeter("two"));
  EXPECT_NE(host.ReadLineWith("OnReload after one"), "") << "the new module is told of the one it replaces";
  EXPECT_NE(host.ReadLineWith("watch: reloaded game/greeter.lua (module game.greeter)"), "");
  EXPECT_NE(host.ReadLineWith("greeter says two"), "");

  // A broken edit is reported and the game goes on with the code it has.
  Write(root / "src" / "game" / "greeter.lua", "local M = {\n");
  const std::string failure = host.ReadLineWith("watch: reloading game/greeter.lua failed");
  EXPECT_NE(failure.find("the previous code stays: game.greeter:"), std::string::npos) << failure;
  const std::string where = host.ReadLine();
  EXPECT_NE(where.find("game/greeter.lua:2:"), std::string::npos)
      << "the Lua error names the line: " << where;
  Write(root / "src" / "game" / "greeter.lua", Greeter("three"));
  EXPECT_NE(host.ReadLineWith("OnReload after two"), "")
      << "the broken edit left the second version in place";
  EXPECT_NE(host.ReadLineWith("greeter says three"), "");

  Write(root / "Assets" / "Tables" / "Motd.txt", "second, longer message");
  EXPECT_NE(host.ReadLineWith("reloaded the source assets of tables.abd (Tables/Motd.txt changed)"), "");
  EXPECT_NE(host.ReadLineWith("motd: second, longer message"), "");

  // The entry script itself: the host calls the new Update from the next frame on.
  Write(root / "src" / "Main.lua", R"(
    Main = { Init = function() return true end }
    local said = false
    function Main.Update() if not said then said = true print("the new entry runs") end end
  )");
  EXPECT_NE(host.ReadLineWith("watch: reloaded Main.lua (module Main)"), "");
  EXPECT_NE(host.ReadLineWith("the new entry runs"), "");
}

}  // namespace
