/*
 * Checks the Util helpers mostly through Lua snippets, so that the script bindings, their
 * overloads and their error texts are tested along with the C++ code. A snippet either returns a
 * value to compare, asserts inside Lua, where a failed assert comes back as an exception, or is
 * expected to raise an error whose message is examined. Globals set in one snippet stay in the
 * fixture's Lua state, and several tests use them to carry values between Lua and C++. The
 * platform, the paths and the application constants are static settings that the tests change
 * before calling into Lua.
 */
#include "lua/Util.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/AppConst.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "lua/ScriptFixture.h"

namespace {

using HarlGame::AppConst;
using HarlGame::Util;

class UtilTest : public LuaTest::ScriptTest {
 protected:
  // EditorMode and AppName are static and would carry over into later tests, so they are put back
  // even when a test fails midway.
  ~UtilTest() override {
    AppConst::EditorMode = true;
    AppConst::AppName = "src";
  }
};

struct ConversionCase {
  // The part after "HarlGame.Util."; it is pasted into the chunk as Lua source.
  const char* expression;
  const char* expected;  // integers as Lua prints them, floats to 7 digits, or "error: " and a part of it
};

TEST_F(UtilTest, ConversionsFollowTheStandardNumericRules) {
  // Long(9007199254740993) is 2^53 + 1, which a double cannot hold, so it would come back as
  // ...992 if integers went through a float. The Float cases with three decimals are exact in
  // binary and therefore true ties: 0.125 goes to the even 0.12, 0.375 to the even 0.38.
  const ConversionCase cases[] = {
      {"Int(42)", "42"},
      {"Int(2.5)", "2"},  // ties to even
      {"Int(3.5)", "4"},
      {"Int(-2.5)", "-2"},
      {"Int(' -17 ')", "-17"},
      {"Int('+8')", "8"},
      {"Int(true)", "1"},
      {"Int(2147483647)", "2147483647"},
      {"Int(2147483648)", "error: value was either too large or too small for a 32-bit integer"},
      {"Int('3.5')", "error: '3.5' is not an integer"},
      {"Int('')", "error: '' is not an integer"},
      {"Int('99999999999')", "error: value was either too large"},
      {"Long(9007199254740993)", "9007199254740993"},
      {"Long('-9223372036854775808')", "-9223372036854775808"},
      {"Long(1e19)", "error: value was either too large or too small for a 64-bit integer"},
      {"Long(0/0)", "error: value was either too large"},
      {"Float(0.125)", "0.12"},  // ties to even at the second place
      {"Float(0.375)", "0.38"},
      {"Float(0.625)", "0.62"},
      {"Float(2)", "2"},
      {"Float('1.23456')", "1.23"},
      {"Float(false)", "0"},
      {"Float('one')", "error: 'one' is not a number"},
      {"Int(nil)", "error: no overload of 'Int' takes (nil)"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.expression);
    const std::string expected = test.expected;
    // Floats go through %.7g because tostring would print Float(2) as "2.0", where the table
    // expects "2".
    const std::string code =
        "local v = HarlGame.Util." + std::string(test.expression) +
        " if math.type(v) == 'float' then return string.format('%.7g', v) end return tostring(v)";
    // The prefix is seven characters long. What follows it is searched for as a part, since the
    // message may also carry the chunk position.
    if (expected.starts_with("error: ")) {
      EXPECT_NE(ErrorOf(code).find(expected.substr(7)), std::string::npos) << ErrorOf(code);
    } else {
      EXPECT_EQ(Run<std::string>(code), expected);
    }
  }
}

TEST_F(UtilTest, TextsTimeAndRandomNumbers) {
  // Uid gives what follows the last underscore, or the whole text when there is none: "a_b_c"
  // gives "c", "end_" gives "". Integer Random leaves out its upper bound, so Random(3, 6) gives
  // 3, 4 or 5, yet the empty range (4, 4) gives 4; the float form may reach its bound. The table
  // with __gc is unreachable at once, so its finalizer sets collected if ClearMemory runs a full
  // collection.
  Run(R"lua(
    local U = HarlGame.Util
    assert(U.Uid("plain") == "plain" and U.Uid("role_12") == "12" and U.Uid("a_b_c") == "c" and U.Uid("end_") == "")
    assert(U.md5("") == "d41d8cd98f00b204e9800998ecf8427e" and U.md5("abc") == "900150983cd24fb0d6963f7d28e17f72")
    for _ = 1, 200 do
      local i, f = U.Random(3, 6), U.Random(0.5, 0.75)
      assert(math.type(i) == "integer" and i >= 3 and i < 6 and f >= 0.5 and f <= 0.75)
    end
    assert(U.Random(4, 4) == 4)
    now = U.GetTime()
    setmetatable({}, {__gc = function() collected = true end})
    U.ClearMemory()
    assert(collected, "a full collection")
  )lua");
  // Taken after the script ran, so the script's time in milliseconds since the epoch may not be
  // later. The minute of slack below leaves room for a slow machine.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const auto scripted = lua.GetGlobal<std::int64_t>("now");
  EXPECT_LE(scripted, now);
  EXPECT_GT(scripted, now - 60'000);
}

TEST_F(UtilTest, Md5FileHashesTheBytesOrFailsWithItsPrefix) {
  // The process id keeps test processes running side by side from sharing the file.
  const auto file = std::filesystem::temp_directory_path() / ("harl-md5-" + std::to_string(::getpid()));
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is hashed.
  std::ofstream(file, std::ios::binary) << "abc";
  EXPECT_EQ(Util::md5file(file.string()), "900150983cd24fb0d6963f7d28e17f72");
  std::filesystem::remove(file);
  // Two ways to fail: a file that has just been removed, and a folder, which exists but has no
  // bytes to hash.
  for (const std::string& bad : {file.string(), std::filesystem::temp_directory_path().string()}) {
    const std::string message = ErrorOf("HarlGame.Util.md5file('" + bad + "')");
    EXPECT_NE(message.find("md5file() fail, error:"), std::string::npos) << message;
    EXPECT_NE(message.find(bad), std::string::npos) << message;
  }
}

TEST_F(UtilTest, CallLuaFunctionReturnsEveryResultAndNamesWhatIsMissing) {
  // The results come in a table with a count n, because the nil in the middle makes Lua's #
  // operator unreliable: 5, nil, "x" must give n == 3. The raised table must arrive as the same
  // kind of value, not turned into text, so that err.code can still be read.
  Run(R"lua(
    local results = HarlGame.Util.CallLuaFunction({f = function(a, b) return a + b, nil, "x" end}, "f", 2, 3)
    assert(results.n == 3 and results[1] == 5 and results[2] == nil and results[3] == "x")
    local none = HarlGame.Util.CallLuaFunction({f = function() end}, "f")
    assert(none.n == 0)
    local ok, err = pcall(HarlGame.Util.CallLuaFunction, {f = function() error({code = 7}) end}, "f")
    assert(not ok and err.code == 7, "the function's own error passes through")
  )lua");
  // Compared in full, so the position counts too: "test" is the chunk name given by the fixture
  // and 1 is the line of the call.
  EXPECT_EQ(ErrorOf("HarlGame.Util.CallLuaFunction(nil, 'f')"), "test:1: Cannot get Lua table !");
  EXPECT_EQ(ErrorOf("HarlGame.Util.CallLuaFunction({f = 1}, 'f')"), "test:1: 'f' Not a Lua Function !");
}

TEST_F(UtilTest, ChildPeerAndClearChild) {
  // The tree is root with a and b, and deep under a. Peer looks from the parent of its object, so
  // Peer(a, "a/deep") finds deep, while root has no parent and gives nil. root is left global
  // because a later chunk reads its child count.
  Run(R"lua(
    local U = HarlGame.Util
    root = Engine.GameObject.New("root")
    local a, b, deep = Engine.GameObject.New("a"), Engine.GameObject.New("b"), Engine.GameObject.New("deep")
    a.transform.parent = root.transform
    b.transform.parent = root.transform
    deep.transform.parent = a.transform
    assert(U.Child(root, "a/deep") == deep and U.Child(root.transform, "a") == a and U.Child(root, "zz") == nil)
    assert(U.Peer(a, "b") == b and U.Peer(a.transform, "a/deep") == deep and U.Peer(root, "a") == nil)
    U.ClearChild(nil)
    U.ClearChild(root.transform)
    assert(root.transform.childCount == 2, "children go at the end of the frame")
  )lua");
  // ClearChild marks the children for removal; they go when the frame ends, so the count is 2
  // before this call and 0 after it.
  Frame();
  EXPECT_EQ(Run<int>("return root.transform.childCount"), 0);
  EXPECT_NE(ErrorOf("HarlGame.Util.Child(nil, 'a')").find("Util.Child: the object is null"),
            std::string::npos);
}

TEST_F(UtilTest, FoldersAndUrlsOfTheDataByPlatform) {
  Engine::Application::SetDataPath("/app/data");
  Engine::Application::SetPersistentDataPath("/device/persistent");
  Engine::Application::SetStreamingAssetsPath("/app/shipped");
  // Mixed case on purpose: the expected device folders have the name in lower case.
  AppConst::AppName = "MyGame";
  // The relative path in the editor is built on the working directory, which depends on where the
  // tests are started.
  std::string cwd = std::filesystem::current_path().string();

  struct Case {
    Engine::RuntimePlatform platform;
    bool editorMode;
    const char* dataPath;
    std::string relativePath;
    const char* contentPath;
  };
  const Case cases[] = {
      {Engine::RuntimePlatform::Android, false, "/device/persistent/mygame/",
       "file:////device/persistent/mygame/", "jar:file:///app/data!/assets/"},
      {Engine::RuntimePlatform::IPhonePlayer, false, "/device/persistent/mygame/",
       "file:////device/persistent/mygame/", "/app/data/Raw/"},
      {Engine::RuntimePlatform::WindowsEditor, true, "/app/data/StreamingAssets/",
       "file://" + cwd + "/Assets/StreamingAssets/", "/app/data/StreamingAssets/"},
      {Engine::RuntimePlatform::WindowsPlayer, false, "/app/shipped/", "file:///app/shipped/",
       "/app/data/StreamingAssets/"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(Engine::RuntimePlatformName(test.platform));
    // The same Lua state serves all rows, so the folders must be worked out anew at each call; a
    // value kept from the first row would fail the next.
    Engine::Application::SetPlatform(test.platform);
    AppConst::EditorMode = test.editorMode;
    EXPECT_EQ(Run<std::string>("return HarlGame.Util.DataPath"), test.dataPath);
    EXPECT_EQ(Run<std::string>("return HarlGame.Util.GetRelativePath()"), test.relativePath);
    EXPECT_EQ(Run<std::string>("return HarlGame.Util.AppContentPath()"), test.contentPath);
  }
}

TEST_F(UtilTest, ReachabilityFileTextAndConsoleChannels) {
  const std::pair<Engine::NetworkReachability, const char*> reachability[] = {
      {Engine::NetworkReachability::NotReachable, "false,false"},
      {Engine::NetworkReachability::ReachableViaCarrierDataNetwork, "true,false"},
      {Engine::NetworkReachability::ReachableViaLocalAreaNetwork, "true,true"},
  };
  // The carrier network counts as available but not as Wi-Fi; the local area network counts as
  // both.
  for (const auto& [state, expected] : reachability) {
    Engine::Application::SetInternetReachability(state);
    EXPECT_EQ(Run<std::string>(
                  "return tostring(HarlGame.Util.NetAvailable) .. ',' .. tostring(HarlGame.Util.IsWifi)"),
              expected);
  }

  const auto file = std::filesystem::temp_directory_path() / ("harl-text-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary) << "line one\nline two";
  // Passed as a global, so the path needs no escaping inside Lua source.
  lua.SetGlobal("file", file.string());
  EXPECT_EQ(Run<std::string>("return HarlGame.Util.GetFileText(file)"), "line one\nline two");
  std::filesystem::remove(file);
  EXPECT_NE(ErrorOf("HarlGame.Util.GetFileText(file)").find("cannot open"), std::string::npos);

  Run("HarlGame.Util.Log('plain'); HarlGame.Util.LogWarning('careful'); HarlGame.Util.LogError('broken')");
  // Looks at the last text of each channel, so earlier messages in the console do not matter.
  EXPECT_EQ(console.Texts(Engine::LogType::Log).back(), "plain");
  EXPECT_EQ(console.Texts(Engine::LogType::Warning).back(), "careful");
  EXPECT_EQ(console.Texts(Engine::LogType::Error).back(), "broken");
}

}  // namespace
