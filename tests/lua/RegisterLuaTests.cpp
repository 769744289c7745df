/*
 * Checks the Lua-side helpers of HarlGame: the coroutine component, the LuaHelper functions and
 * the null test for engine objects. Most checks run as asserts inside a chunk, and C++ takes over
 * where the platform has to change, a frame has to pass or files on disk must be inspected.
 * Platform and data path are application-wide, so the tests set them before calling the helper
 * that depends on them.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Application.h"
#include "engine/PersistentSettings.h"
#include "lua/ScriptFixture.h"

namespace {

class RegisterLuaTest : public LuaTest::ScriptTest {};

TEST_F(RegisterLuaTest, LuaCoroutineIsTheOneComponentUnderThePersistentRoot) {
  Run(R"lua(
    local C = HarlGame.Core.LuaCoroutine
    C.instance:init()
    assert(C.instance == C.instance and C.instance.gameObject.transform.parent.gameObject.name == "__inst_root")
  )lua");
}

// GetType answers with the very table that the scripts use, for classes and enums alike. A
// namespace, an unknown name and a path to a function all give nil, whereas a nil name is an
// error. The layer has to reach the grandchild too, not just direct children.
TEST_F(RegisterLuaTest, LuaHelperFindsTypesSetsLayersAndNamesThePlatform) {
  Run(R"lua(
    local H = HarlGame.LuaHelper
    assert(H.GetType("Engine.Vector3") == Engine.Vector3 and H.GetType("Engine.RuntimePlatform") == Engine.RuntimePlatform)
    assert(H.GetType("HarlGame") == nil and H.GetType("Engine.Nothing") == nil and H.GetType("Engine.Vector3.New") == nil)

    local root = Engine.GameObject.New("root")
    local child, grandchild = Engine.GameObject.New("child"), Engine.GameObject.New("grandchild")
    child.transform.parent = root.transform
    grandchild.transform.parent = child.transform
    H.SetLayerRecursive(root.transform, 9)
    assert(root.layer == 9 and child.layer == 9 and grandchild.layer == 9)

    local resources = H.GetResManager()
    assert(resources ~= nil and resources == H.GetResManager() and not resources:IsNull())
  )lua");
  EXPECT_NE(ErrorOf("HarlGame.LuaHelper.GetType(nil)").find("bad argument #1"), std::string::npos);
  EXPECT_NE(ErrorOf("HarlGame.LuaHelper.SetLayerRecursive(nil, 1)").find("the transform is null"),
            std::string::npos);

  // Android is 1 and iOS is 2; editors and desktop players share 0.
  const std::pair<Engine::RuntimePlatform, int> platforms[] = {
      {Engine::RuntimePlatform::Android, 1},       {Engine::RuntimePlatform::IPhonePlayer, 2},
      {Engine::RuntimePlatform::WindowsEditor, 0}, {Engine::RuntimePlatform::WindowsPlayer, 0},
      {Engine::RuntimePlatform::LinuxPlayer, 0},
  };
  for (const auto& [platform, id] : platforms) {
    Engine::Application::SetPlatform(platform);
    EXPECT_EQ(Run<int>("return HarlGame.LuaHelper.GetRuntimePlatformId()"), id)
        << Engine::RuntimePlatformName(platform);
  }
}

// The folder named after the platform holds the downloads, so Android is set before the call.
// Deleting "Android" while keep.txt beside it survives shows that the helper removes that one
// subfolder and not the whole data path.
TEST_F(RegisterLuaTest, FixGameFilesDropsTheDownloadsAndTheSettingsThenQuits) {
  const auto folder = std::filesystem::temp_directory_path() / ("harl-fix-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Android");
  std::ofstream(folder / "Android" / "bundle") << "bytes";
  std::ofstream(folder / "keep.txt") << "mine";
  Engine::Application::SetPersistentDataPath(folder.string());
  Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
  Engine::PersistentSettings::SetInt("level", 3);

  Run("HarlGame.LuaHelper.FixGameFiles()");

  EXPECT_FALSE(std::filesystem::exists(folder / "Android"));
  EXPECT_TRUE(std::filesystem::exists(folder / "keep.txt"));
  EXPECT_FALSE(Engine::PersistentSettings::HasKey("level"));
  EXPECT_TRUE(Engine::Application::IsQuitRequested());

  // An editor has no platform folder name: the persistent folder itself must survive.
  std::filesystem::create_directories(folder / "Android");
  // Both entries must survive here: the file beside the folder, and the Android folder that
  // belongs to another platform.
  Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxEditor);
  Run("HarlGame.LuaHelper.FixGameFiles()");
  EXPECT_TRUE(std::filesystem::exists(folder / "keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Android"));
  // The settings store is closed before the folder under it is removed.
  Engine::PersistentSettings::Close();
  std::filesystem::remove_all(folder);
}

// The function form exists because nil has no methods: hero:IsNull() works on a destroyed object,
// but a nil variable can only be passed as an argument.
TEST_F(RegisterLuaTest, IsNullTreatsNilAndDestroyedObjectsAsNull) {
  Run(R"lua(
    local X = HarlGame.EngineObjectExtention
    hero = Engine.GameObject.New("hero")
    assert(X.IsNull(nil) and not X.IsNull(hero) and not X.IsNull(hero.transform))
    Engine.Object.Destroy(hero)
  )lua");
  // Destruction takes effect at the end of the frame, so the null checks have to wait for it.
  Frame();
  EXPECT_TRUE(Run<bool>("return HarlGame.EngineObjectExtention.IsNull(hero) and hero:IsNull()"));
  // A plain table is neither nil nor an engine object, so it is refused with an error instead of
  // being reported as not null.
  EXPECT_NE(ErrorOf("HarlGame.EngineObjectExtention.IsNull({})").find("'IsNull'"), std::string::npos);
}

}  // namespace
