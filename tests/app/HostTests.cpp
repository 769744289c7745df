// The host executable as teams run it: scripts from a folder, the command line, the exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// An exit code of -1 means the host could not be started or did not exit normally.
struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// Runs the host through the shell and waits for it to end. The shell splits the arguments at
// spaces, so a path inside them must not contain any. Error output is merged into standard output,
// which lets the tests search one string for both.
RunResult RunHost(const std::string& arguments) {
  RunResult result;
  const std::string command = std::string(HARLHOST_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) result.output.append(chunk, n);
  // Called only after the pipe has been read to its end, so the host cannot block on a full pipe
  // while this side waits for it.
  const int status = ::pclose(pipe);
  // A host killed by a signal has no exit status; -1 keeps such a crash from matching an expected
  // code.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Gives each test an empty data folder with src/game inside and deletes it afterwards. The name
// contains the process id, so test processes running side by side do not share a folder; tests
// within one process reuse the same path, which is why it is cleared first.
class HostTest : public ::testing::Test {
 protected:
  HostTest() : root(fs::temp_directory_path() / ("harl-host-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "src" / "game");
  }
  ~HostTest() override { fs::remove_all(root); }

  // Writes a file below src, whose folder must exist already. The stream is a temporary, so the
  // file is closed by the end of the statement, before the host is started.
  void Script(const std::string& path, const std::string& code) {
    std::ofstream(root / "src" / path) << code;
  }
  // The common arguments for an editor-mode run on the test's folder. Callers append further
  // options, each with a leading space.
  std::string Editor(const std::string& bootScene = "direct") const {
    return "--platform windows-editor --boot-scene " + bootScene + " --data-path " + root.string() +
           " --fast";
  }

  fs::path root;
};

// Covers the whole life cycle: a nested module is found through its dotted name, then Init, Start,
// the updates, Quit and Destroy follow in that order.
TEST_F(HostTest, RunsTheEntryModuleInOrderAndQuitsCleanly) {
  Script("game/names.lua", "return { greeting = 'nested module loaded' }");
  Script("Main.lua", R"(
    local names = require("game.names")
    Main = {}
    function Main.Init() print("Init: " .. names.greeting) return true end
    function Main.Start() print("Start") end
    local updates = 0
    function Main.Update() updates = updates + 1 end
    function Main.LateUpdate() end
    function Main.Quit() print("Quit after " .. updates .. " updates") end
    function Main.Destroy() print("Destroy") end
  )");
  const RunResult run = RunHost(Editor() + " --frames 5");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const auto init = run.output.find("Init: nested module loaded");
  const auto start = run.output.find("Start");
  const auto quit = run.output.find("Quit after 4 updates");  // the host component starts in frame 2
  const auto destroy = run.output.find("Destroy");
  // Only the first and last position need an assertion of their own. A missing "Start" or "Quit"
  // gives npos, the largest value, and then fails the comparison with the text that should come
  // after it.
  ASSERT_NE(init, std::string::npos) << run.output;
  ASSERT_NE(destroy, std::string::npos) << run.output;
  EXPECT_LT(init, start);
  EXPECT_LT(start, quit);
  EXPECT_LT(quit, destroy);
}

// Tells two kinds of failure apart: code 1 when the script's Init returns false, code 2 when an
// option or setting is refused.
TEST_F(HostTest, StartUpFailuresEndTheRunWithAFailureCode) {
  Script("Main.lua", "Main = { Init = function() return false end }");
  RunResult run = RunHost(Editor() + " --frames 5");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("[error] lua init failed"), std::string::npos) << run.output;

  // Main.lua still returns false from Init, so code 2 instead of 1 shows that the bad setting
  // decided the result. The same holds for the runs below.
  run = RunHost(Editor() + " --set NoSuchField=1 --frames 1");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("NoSuchField"), std::string::npos) << run.output;

  run = RunHost(Editor() + " --set heartbeat=soon --frames 1");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("heartbeat"), std::string::npos) << run.output;

  run = RunHost(Editor("nowhere") + " --frames 1");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(
      run.output.find("unknown boot scene: nowhere (a built-in one — direct, local, update — or a bundle"),
      std::string::npos)
      << run.output;
}

// The address is given only in the file and the port in both places. The expected output takes the
// first from the file and the second from the command line, so an override replaces one field and
// keeps the rest.
TEST_F(HostTest, ConfigurationReachesTheScripts) {
  std::ofstream(root / "config.json") << R"({"SocketAddress": "10.0.0.9", "SocketPort": 7001})";
  Script("Main.lua", R"(
    Main = { Init = function()
      print("address " .. HarlGame.AppConst.SocketAddress .. ":" .. HarlGame.AppConst.SocketPort)
      return true
    end }
  )");
  const RunResult run = RunHost(Editor() + " --config " + (root / "config.json").string() +
                                " --set SocketPort=7002 --frames 2");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("address 10.0.0.9:7002"), std::string::npos) << run.output;  // --set comes last
}

// The JSON file stands in for the Android side: a call to login is answered two frames later by
// LoginCallBack with the argument "ada". The script quits once that arrives, and 20 frames leave
// ample room for it. GetPackageName has no entry in the file, so it shows the fallback value.
TEST_F(HostTest, ASimulatedActivityAnswersTheSdkAndCallsBack) {
  std::ofstream(root / "activity.json") << R"({"format": "harl-android-activity", "version": 1, "methods": {
    "login": {"callbacks": [{"object": "_HarlGame.SdkManager", "method": "LoginCallBack", "argument": "ada",
                             "afterFrames": 2}]}}})";
  Script("Main.lua", R"(
    Main = {}
    function Main.Init() return true end
    -- Start-up initialises the SDK bridge after the logic systems' Init (direct boot), so listen from Start.
    function Main.Start()
      local sdk = HarlGame.LuaHelper.GetSdkManager()
      sdk.onLogin:AddListener(function(account) print("logged in as " .. account) Engine.Application.Quit() end)
      sdk:Login()
      print("package " .. sdk:GetPackageName())
    end
    function Main.Update() end
    function Main.LateUpdate() end
  )");
  RunResult run =
      RunHost(Editor() + " --android-activity " + (root / "activity.json").string() + " --frames 20");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("android activity call: login()"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("package com.harlgame.minigame.one"), std::string::npos)
      << run.output;  // fallback
  EXPECT_NE(run.output.find("logged in as ada"), std::string::npos) << run.output;

  // The format name is right and only the version is wrong, so the refusal must come from the
  // version check.
  std::ofstream(root / "broken.json") << R"({"format": "harl-android-activity", "version": 9})";
  run = RunHost(Editor() + " --android-activity " + (root / "broken.json").string() + " --frames 1");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("version 1 expected"), std::string::npos) << run.output;
}

// Feeds in one touch in frame 2 and mouse, key and text in frame 3, then checks both what the
// script saw and what the host recorded.
TEST_F(HostTest, ReplaysARecordedInputAndRecordsWhatItSaw) {
  std::ofstream(root / "input.jsonl")
      << "{\"frame\": 2, \"touches\": [{\"fingerId\": 0, \"x\": 960, \"y\": 540, \"phase\": \"Began\"}]}\n"
         "{\"frame\": 3, \"mouse\": {\"x\": 10, \"y\": 20, \"buttons\": [true, false, false], \"scroll\": 0},"
         " \"keys\": [\"Escape\"], \"text\": \"abc\"}\n";
  Script("Main.lua", R"(
    local I = Engine.Input
    Main = { Init = function() return true end, Update = function()
      if I.touchCount > 0 then print("frame " .. Engine.Time.frameCount .. " touch at " .. I.GetTouch(0).position.x) end
      if I.GetKeyDown(Engine.KeyCode.Escape) then print("escape with text " .. I.inputString .. " and button " .. tostring(I.GetMouseButton(0))) end
    end }
  )");
  const RunResult run = RunHost(Editor() + " --input " + (root / "input.jsonl").string() +
                                " --record-input " + (root / "seen.jsonl").string() + " --frames 5");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("frame 2 touch at 960"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("escape with text abc and button true"), std::string::npos) << run.output;
  std::ifstream seen(root / "seen.jsonl");
  std::string first, second, third;
  std::getline(seen, first);
  std::getline(seen, second);
  // Frames without input get no line, so the five frames leave exactly two.
  EXPECT_FALSE(std::getline(seen, third)) << third;  // the mouse stays, so later frames have no input
  // Compared as exact text, so the order of the keys matters too. Coordinates given as whole
  // numbers come back as floats, 960 as 960.0.
  EXPECT_EQ(first, R"({"frame":2,"touches":[{"fingerId":0,"x":960.0,"y":540.0,"phase":"Began"}]})");
  EXPECT_EQ(
      second,
      R"({"frame":3,"mouse":{"x":10.0,"y":20.0,"buttons":[true,false,false],"scroll":0.0},"keys":["Escape"],"text":"abc"})");
}

// The first line is valid and the mistake belongs to frame 2, yet the script must not run at all:
// the whole file is checked before Init.
TEST_F(HostTest, AMalformedInputLineStopsTheHostWithItsNumber) {
  std::ofstream(root / "input.jsonl") << "{\"frame\": 1}\n{\"frame\": 2, \"keys\": [\"NoKey\"]}\n";
  Script("Main.lua", "Main = { Init = function() print('ran') return true end }");
  const RunResult run = RunHost(Editor() + " --input " + (root / "input.jsonl").string() + " --frames 2");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("input.jsonl, line 2: the line names an unknown key \"NoKey\""),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("ran"), std::string::npos);
}

// Each case pairs a command line with a piece of the message it must produce. All of them end with
// code 2.
TEST_F(HostTest, CommandLineMistakesAreSaidInWords) {
  Script("Main.lua", "Main = { Init = function() return true end }");
  struct Case {
    std::string arguments;
    std::string message;
  };
  // "2x" starts with a valid number, so it checks that the whole text has to be numeric. The
  // --watch case fails because it leaves out editor mode. The entry script case points the data
  // path at src itself, so the host looks for src/src/Main.lua. The log case names a folder that
  // does not exist.
  const Case cases[] = {
      {Editor() + " --frames -1", "--frames: '-1' is not a number of frames (a whole number, 0 or more)"},
      {Editor() + " --frames 2x", "--frames: '2x' is not a number of frames"},
      {Editor() + " --seconds abc", "--seconds: 'abc' is not a number of seconds"},
      {"--platform linux --boot-scene direct --data-path " + root.string() + " --watch --frames 1",
       "--watch reloads the loose scripts and source assets of editor mode"},
      {"--platform windows-editor --boot-scene direct --data-path " + (root / "src").string() + " --frames 1",
       "there is no entry script " + (root / "src" / "src" / "Main.lua").generic_string()},
      {Editor() + " --log-file " + (root / "no" / "such" / "log.txt").string() + " --frames 1",
       "--log-file " + (root / "no" / "such" / "log.txt").string() + " cannot be written"},
  };
  for (const Case& c : cases) {
    // Names the command line in a failure message, since all cases share the same expectations.
    SCOPED_TRACE(c.arguments);
    const RunResult run = RunHost(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

TEST_F(HostTest, StrictRunsEndAfterTheFrameOfAnErrorLineWithCodeThree) {
  Script("Main.lua", R"(
    Main = { Init = function() return true end }
    local updates = 0
    local function fail() error("the third update fails") end
    function Main.Update()
      updates = updates + 1
      print("update " .. updates)
      if updates == 3 then fail() end
    end
  )");
  // The desktop's missing Android activity writes an error during start-up; only later lines count.
  const std::string log = (root / "run.log").string();
  RunResult run = RunHost(Editor() + " --strict --log-file " + log + " --frames 50");
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_NE(run.output.find("update 3"), std::string::npos) << run.output;
  // Of the 50 frames allowed, none may run after the failing one.
  EXPECT_EQ(run.output.find("update 4"), std::string::npos) << "the run ends after that frame";
  EXPECT_NE(run.output.find("the run ended after the frame that wrote the error line \"GameApp.OnUpdate: "
                            "Main.lua:4: the third update fails\""),
            std::string::npos)
      << run.output;
  std::ifstream in(log);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("[error] GameApp.OnUpdate: Main.lua:4: the third update fails\nstack traceback:"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("Main.lua:8: in function"), std::string::npos) << "the traceback is kept: " << logged;
  EXPECT_NE(logged.find("update 3"), std::string::npos) << "plain lines too";

  // The first update comes in frame 2, so five frames give four updates, and "update 4" proves
  // that the run went on past the error.
  run = RunHost(Editor() + " --frames 5");
  EXPECT_EQ(run.exitCode, 0) << "without --strict an error line does not end the run: " << run.output;
  EXPECT_NE(run.output.find("update 4"), std::string::npos) << run.output;
}

// The script quits from Init, so reaching it ends the run; the 20 seconds are only an upper limit.
// The last check looks for the version check's message, which must not appear.
TEST_F(HostTest, TheLocalBootSceneStartsThroughThePanelWithoutAskingAnUpdateServer) {
  Script("Main.lua", R"(
    Main = { Init = function() print("registered by the panel") Engine.Application.Quit() return true end }
  )");
  // No update server exists: a version request would fail and prompt instead of starting.
  const RunResult run = RunHost(Editor("local") + " --seconds 20");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("UpdateResDownload!!!"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("registered by the panel"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("正在验证版本信息"), std::string::npos) << run.output;
}

// Text and banner lie in different folders, Assets and art, so each run can find just one of them.
// The first run uses the default Assets folder and the second names art, which swaps the results.
// A failed load still counts as done, so the script prints "none" instead of waiting.
TEST_F(HostTest, EditorModeLoadsAssetsFromTheSourceFolderWithNothingBuilt) {
  fs::create_directories(root / "Assets" / "Tables");
  std::ofstream(root / "Assets" / "Tables" / "Greeting.txt") << "hello from the source folder";
  fs::create_directories(root / "art" / "UI");
  // The object has a single child, which is the 1 in "banner: 1" below.
  std::ofstream(root / "art" / "UI" / "Banner.object") << R"({"children": [{"name": "Title"}]})";
  Script("Main.lua", R"(
    Main = { Init = function() return true end }
    local resources, text, banner
    function Main.Start()
      resources = HarlGame.ResourceManager.instance
      text = resources:LoadTextAssetAsync("Tables/Greeting")
      banner = resources:LoadGameObjectAsync("UI/Banner")
    end
    function Main.Update()
      if text and text.isDone and banner.isDone then
        print("text: " .. (text.asset and text.asset.buffer or "none"))
        print("banner: " .. (banner.asset and banner.asset:Instantiate().transform.childCount or "none"))
        text = nil
        Engine.Application.Quit()
      end
    end
  )");
  RunResult run = RunHost(Editor() + " --frames 30");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("text: hello from the source folder"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("banner: none"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[error] no source asset for 'UI/Banner' in " + (root / "Assets").string()),
            std::string::npos)
      << run.output;

  // The exit code is not checked here; the two printed lines carry the result.
  run = RunHost(Editor() + " --assets " + (root / "art").string() + " --frames 30");
  EXPECT_NE(run.output.find("banner: 1"), std::string::npos) << "--assets names the folder: " << run.output;
  EXPECT_NE(run.output.find("text: none"), std::string::npos) << "no Tables there: " << run.output;
}

// The unclosed table makes the entry script fail to compile, so only the chunk's name can say
// where the error is.
TEST_F(HostTest, TheEntryChunkIsNamedAfterMainLua) {
  Script("Main.lua", "Main = {  -- never closed");
  const RunResult run = RunHost(Editor() + " --frames 2");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("Main.lua (entry):1: in main chunk"), std::string::npos) << run.output;
  // Lua shows a chunk as [string "..."] when its name is plain source text; its absence means the
  // file name was passed along.
  EXPECT_EQ(run.output.find("[string"), std::string::npos) << run.output;

  // A dot in a module name stands for a folder, so game.missing must be reported as
  // src/game/missing.lua.
  Script("Main.lua", "require('game.missing')");
  const RunResult missing = RunHost(Editor() + " --frames 2");
  EXPECT_NE(missing.output.find("no file '" + root.string() + "/src/game/missing.lua' (editor mode)"),
            std::string::npos)
      << missing.output;
}

}  // namespace

#ifdef HARLPACK_PATH
namespace {

// Compiled only when the path of the pack tool is defined. It packs a scene file into a bundle and
// boots from that bundle in place of a built-in scene.
TEST_F(HostTest, BootsFromASceneStoredInABundle) {
  fs::create_directories(root / "scene-src" / "Scenes");
  // One object carrying GameMain is enough to start the scripts. Main.lua is not part of the
  // bundle and still comes from the src folder.
  std::ofstream(root / "scene-src" / "Scenes" / "Boot.scene")
      << R"({"roots": [{"name": "Entry", "components": [{"type": "GameMain"}]}]})";
  const std::string build = std::string(HARLPACK_PATH) + " bundles build " + (root / "scene-src").string() +
                            " " + (root / "bundles").string() + " --platform linux --plain-names > /dev/null";
  // Stops the test here when packing fails, since the host would have no bundle to open.
  ASSERT_EQ(std::system(build.c_str()), 0);
  Script("Main.lua", "Main = { Init = function() print('started by the stored scene') return true end }");
  const RunResult run = RunHost(Editor((root / "bundles" / "scenes.abd").string()) + " --frames 2");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("started by the stored scene"), std::string::npos) << run.output;
}

}  // namespace
#endif
