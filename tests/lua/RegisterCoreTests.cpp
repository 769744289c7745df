/*
 * Runs short Lua chunks against the HarlGame core bindings: constants, file helpers, entry
 * objects, network events, delayed callbacks, timing and logging. A chunk checks what it can see
 * with its own asserts, and the C++ side then reads the same state directly or fetches a value
 * with Run<T>. ErrorOf supplies the message of a chunk that is expected to fail. Constants, the
 * folder hook and event listeners live in static or singleton objects, so the fixture saves or
 * clears them around each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AppConst.h"
#include "core/FileUtil.h"
#include "core/GameTime.h"
#include "core/Loom.h"
#include "core/NetEventCenter.h"
#include "engine/Application.h"
#include "lua/ScriptFixture.h"

namespace {

using HarlGame::AppConst;

class RegisterCoreTest : public LuaTest::ScriptTest {
 protected:
  // The values are stored in the order of AppConst::Fields(), and the destructor writes them back
  // by the same index. The list must therefore keep its length and order while a test runs.
  RegisterCoreTest() {
    for (const auto& field : AppConst::Fields()) saved.push_back(field.Get());
  }
  // This body runs before the base fixture is destroyed, so the script functions held by the
  // folder hook and the event center are let go while the fixture's Lua state is still there.
  ~RegisterCoreTest() override {
    for (std::size_t i = 0; i < saved.size(); ++i) AppConst::Fields()[i].Set(saved[i]);
    HarlGame::FileUtil::SetFolderNoSaveImp(nullptr);
    HarlGame::Core::NetEventCenter::instance().DestroyAllEventListener();
  }

  std::vector<HarlGame::AppConstValue> saved;
};

// A bool is flipped rather than set to a constant, so the write shows whatever the starting value
// was. The string is read back through Lua, which covers the getter as well as the setter.
TEST_F(RegisterCoreTest, EveryAppConstFieldIsReadAndWrittenAsItsKind) {
  for (const auto& field : AppConst::Fields()) {
    const std::string name(field.Name());
    SCOPED_TRACE(name);
    const std::string path = "HarlGame.AppConst." + name;
    switch (field.Kind()) {
      case HarlGame::AppConstFieldKind::Bool:
        Run(path + " = not " + path);
        // The pointer difference turns the field into its index in saved: the third field gives 2.
        // This needs the loop to bind by reference and Fields() to return the same contiguous
        // storage at each call.
        EXPECT_EQ(std::get<bool>(field.Get()), !std::get<bool>(saved[&field - AppConst::Fields().data()]));
        break;
      case HarlGame::AppConstFieldKind::Int:
        Run(path + " = 4321");
        EXPECT_EQ(std::get<std::int32_t>(field.Get()), 4321);
        break;
      case HarlGame::AppConstFieldKind::String:
        Run(path + " = 'from Lua'");
        EXPECT_EQ(Run<std::string>("return " + path), "from Lua");
        break;
    }
  }
  EXPECT_NE(ErrorOf("HarlGame.AppConst.SocketPort = 'x'").find("SocketPort"), std::string::npos);

  // EditorMode is first forced to false, so the true that follows must come from Init. The Android
  // run then shows that Init also writes false and does not merely switch the flag on.
  Engine::Application::SetPlatform(Engine::RuntimePlatform::WindowsEditor);
  Run("HarlGame.AppConst.EditorMode = false; HarlGame.AppConst.Init()");
  EXPECT_TRUE(AppConst::EditorMode);
  Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
  Run("HarlGame.AppConst.Init()");
  EXPECT_FALSE(AppConst::EditorMode);
}

TEST_F(RegisterCoreTest, FileUtilWorksOnRealFilesAndCallsTheScriptsFolderHook) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("harl-fileutil-" + std::to_string(::getpid()));
  // Leftovers must go first, because the script expects exactly three folders to be reported as
  // made: the folder itself, a, and a/b.
  std::filesystem::remove_all(folder);
  lua.SetGlobal("folder", folder.string());
  // The raw C++ string leaves the backslashes to Lua, so the data begins with a real zero byte and
  // would come back cut short if it were handled as a C string. Reading a missing file gives nil,
  // a folder does not count as a file, and deleting a folder that is already gone still returns
  // true.
  Run(R"lua(
    local F = HarlGame.FileUtil
    local made = {}
    F.SetFolderNoSaveImp(function(path) made[#made + 1] = path end)
    assert(F.CreateDir(folder .. "/a/b") and #made == 3 and made[3] == folder .. "/a/b")
    assert(F.WriteToFile(folder .. "/c", "data.bin", "\0\1\2binary"))
    assert(F.ReadFile(folder .. "/c/data.bin") == "\0\1\2binary" and F.ReadTextFile(folder .. "/c/data.bin") ~= nil)
    assert(F.IsFileExist(folder .. "/c/data.bin") and not F.IsFileExist(folder .. "/c"))
    assert(F.ReadFile(folder .. "/missing") == nil)
    F.DeleteFile(folder .. "/c/data.bin"); assert(not F.IsFileExist(folder .. "/c/data.bin"))
    assert(F.DeleteDir(folder) and F.DeleteDir(folder))
    F.SetFolderNoSaveImp(nil)
  )lua");
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// instance must hand out one and the same object at each access, while GameMain.New attaches to
// the object it is given and raises an error for nil.
TEST_F(RegisterCoreTest, GameMainAndGameAppAreEngineObjects) {
  Run(R"lua(
    local go = Engine.GameObject.New("boot")
    local entry = HarlGame.GameMain.New(go)
    assert(entry.gameObject == go and tostring(entry):find("HarlGame.GameMain"))
    local app = HarlGame.GameApp.instance
    assert(app == HarlGame.GameApp.instance and not app:IsNull())
    app:RoleLogout()
  )lua");
  EXPECT_NE(ErrorOf("HarlGame.GameMain.New(nil)").find("the object is null"), std::string::npos);
}

// The first dispatch reaches both listeners in the order they were added, giving first:table and
// second:3. With first removed, a dispatch without a value gives second:nil. After removal by
// owner the last one must reach nobody; a listener left behind would add a fourth entry.
TEST_F(RegisterCoreTest, NetEventCenterCarriesAnyScriptValueToItsListeners) {
  Run(R"lua(
    local center = HarlGame.Core.NetEventCenter.instance
    local owner = {}
    seen = {}
    local function first(value) seen[#seen + 1] = "first:" .. type(value) end
    local function second(value) seen[#seen + 1] = "second:" .. tostring(value and value.n) end
    center:AddEventListener(7, first)
    center:AddEventListener(7, second, owner)
    center:DispatchEvent(7, {n = 3})
    center:RemoveEventListener(7, first)
    center:DispatchEvent(7)
    center:RemoveAllListenerByOwner(owner)
    center:DispatchEvent(7, "nobody")
  )lua");
  EXPECT_EQ(Run<std::string>("return table.concat(seen, ',')"), "first:table,second:3,second:nil");
}

// Each callback gets the value queued with it, a string or a table. The first frame must run the
// undelayed one and hold back the one with the 0.2 delay, which comes due in the second.
TEST_F(RegisterCoreTest, LoomRunsScriptCallbacksOnLaterFrames) {
  Run(R"lua(
    calls = {}
    HarlGame.Loom.QueueOnMainThread(function(v) calls[#calls + 1] = "now:" .. v end, "a")
    HarlGame.Loom.QueueOnMainThread(function(v) calls[#calls + 1] = "later:" .. v.name end, {name = "b"}, 0.2)
    assert(HarlGame.Loom.maxThreads == 8 and HarlGame.Loom.numThreads == 0 and HarlGame.Loom.RunAsync == nil)
  )lua");
  Frame(0.1);
  EXPECT_EQ(Run<std::string>("return table.concat(calls, ',')"), "now:a");
  Frame(0.2);
  EXPECT_EQ(Run<std::string>("return table.concat(calls, ',')"), "now:a,later:b");
}

TEST_F(RegisterCoreTest, ByNameTypesOfTheCore) {
  // Two frames move the engine clock on, so that comparing GameTime with Engine.Time does not
  // merely compare untouched zeros.
  Frames(2);
  Run(R"lua(
    local T = HarlGame.Core.GameTime
    T.StartFrame()
    assert(T.frameCount == Engine.Time.frameCount and T.time == Engine.Time.time and T.realtimeSinceStartup >= 0)
    T.frameCount = 99; assert(T.frameCount == 99)

    local op = HarlGame.Core.AsyncOper.New()
    op:Begin()
    local id = op.CurrOperId
    assert(id == 1 and op:IsCurrOperValid(id))
    op:Cancel(); assert(not op:IsCurrOperValid(id))

    HarlGame.MiniGameConfig.Init()
    assert(HarlGame.MiniGameConfig.GameIdToAbName[7] == "minigame.game7")
    assert(next(HarlGame.MiniGameConfig.PackageNameToGameId) ~= nil)

    local L = HarlGame.Core.Logger
    L.Info("info {0} text"); L.Warning("warn"); L.Debug("debug {x}")
    assert(L.IsSetLevel(2))
    L.Assert(true)
  )lua");
  // The script's assignment has to land in the C++ static itself, not in a field of the Lua table.
  EXPECT_EQ(HarlGame::Core::GameTime::frameCount, 99);
  // A message without arguments is logged as written: {0} and {x} stay in the text and cause no
  // formatting error.
  EXPECT_TRUE(logs.Contains("info {0} text"));
  EXPECT_TRUE(logs.Contains("debug {x}"));
  // Fatal and a failed Assert end the chunk with a Lua error carrying the message, while
  // Assert(true) above passes silently.
  EXPECT_NE(ErrorOf("HarlGame.Core.Logger.Fatal('stop here')").find("stop here"), std::string::npos);
  EXPECT_NE(ErrorOf("HarlGame.Core.Logger.Assert(false, 'why {1}')").find("assert failed: why {1}"),
            std::string::npos);
}

}  // namespace
