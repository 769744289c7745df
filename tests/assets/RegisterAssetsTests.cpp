/*
 * Drives the asset API from Lua scripts against bundles built for the test. The fixture registers
 * the engine's object classes and then the asset types in one Lua state, and a first script starts
 * five loads into the global table ops. The C++ side runs the frames and asks a script function
 * whether each load is done. A second script then reads the results out of ops, so the chunks have
 * to run in this order on the same state.
 */
#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "assets/RegisterAssets.h"
#include "binding/Class.h"
#include "binding/LuaState.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace {

class RegisterAssetsTest : public AssetTests::ManagerTest {
 protected:
  RegisterAssetsTest() {
    // The engine's own types are registered by the Lua host; the object classes are all this test needs.
    Binding::Class<Engine::Object>(lua, "Engine.Object");
    Binding::Class<Engine::GameObject>(lua, "Engine.GameObject").Base<Engine::Object>();
    HarlGame::RegisterAssetsForLua(lua);
  }
  Binding::LuaState lua;
};

TEST_F(RegisterAssetsTest, ScriptsLoadPollAndReleaseResources) {
  Initialise();
  lua.Run(R"(
    local res = HarlGame.ResourceManager.instance
    ops = {
      panel = res:LoadGameObjectAsync("UI/LoginPanel"),
      icon = res:LoadSpriteAsync("UI/Icons", "sword"),
      text = res:LoadTextAssetAsync("scripts"),
      material = res:LoadAssetAsync("Shared/Materials/Stone", "Material"),
      level = res:LoadLevelAsync("Scenes/Battle", true),
    }
    function AllDone()
      for _, op in pairs(ops) do if not op.isDone then return false end end
      return true
    end
  )",
          "load");
  // Lua does not advance frames here: FramesUntil calls back into the script between frames, with
  // its ten-second deadline.
  ASSERT_TRUE(FramesUntil([&] { return lua.Run<bool>("return AllDone()", "poll"); }));
  const std::string report = lua.Run<std::string>(R"(
    local res = HarlGame.ResourceManager.instance
    local panel = ops.panel.asset:Instantiate()
    local parts = {
      ops.panel.asset.name,
      tostring(ops.icon.asset.texture.width),
      ops.text.asset.buffer,
      res:GetMaterialAsset(ops.material).shaderName,
      tostring(ops.panel.progress),
      tostring(panel:IsNull()),
    }
    res:UnloadRes("UI/LoginPanel", 1, false)
    res:UnloadLevel("Battle")
    return table.concat(parts, "|")
  )",
                                                  "read");
  // The 1.0 is Lua's text for a float progress; an integer would print as 1.
  EXPECT_EQ(report, "LoginPanel|4|packed script archive bytes|Custom/Stone|1.0|false");
  EXPECT_NE(Engine::GameObject::Find("LoginPanel"), nullptr);
  EXPECT_NE(Engine::GameObject::Find("Sky/Sun"), nullptr);  // the additive scene, until the next frame
  Frame();
  EXPECT_EQ(Engine::SceneManager::GetSceneByName("Battle"), nullptr);
  // An unknown asset type name raises an error that reaches C++ as LuaError.
  EXPECT_THROW(lua.Run("HarlGame.ResourceManager.instance:LoadAssetAsync('x', 'Nonsense')", "bad"),
               Binding::LuaError);
}

}  // namespace
