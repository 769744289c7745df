// The resource manager over built bundles: the path rule as its loads apply it, every kind of load
// handing out a real asset, reference counts through UnloadRes, scenes, and unused-asset clearing.
#include "assets/ResourceManager.h"

#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/TextAsset.h"

namespace AssetTests {
namespace {

using HarlGame::AppConst;
using HarlGame::AssetBundles::Utility;

class ResourceManagerTest : public ManagerTest {
 protected:
  // Every test here needs the manifest, so both initialisation tasks run to their end first. A
  // failed ASSERT inside Initialise only returns from that helper, but gtest skips the test body
  // after a fatal failure in the constructor.
  ResourceManagerTest() { Initialise(); }
};

TEST_F(ResourceManagerTest, PathsMapToBundleNamesPlainOrHashed) {
  struct Case {
    const char* path;
    const char* bundle;
  };
  // Most paths drop their last part, the asset, and join the rest in lower case with dots. The
  // exceptions keep it: UI/LoginPanel, with two parts, and the three-part Image paths. One folder
  // deeper the usual rule is back, so Image/Foundation/Sub/Base02 gives image.foundation.sub.abd.
  const Case cases[] = {
      {"Model/Battle/Unit01", "model.battle.abd"},
      {"UI/LoginPanel", "ui.loginpanel.abd"},
      {"UI/Common/Button", "ui.common.abd"},
      {"Image/Foundation/Base01", "image.foundation.base01.abd"},
      {"Image/CardUnitIcon1/Hero", "image.carduniticon1.hero.abd"},
      {"Image/Foundation/Sub/Base02", "image.foundation.sub.abd"},
      {"scripts", "scripts.abd"},
      {"Scripts", "scripts.abd"},
  };
  // The flag is static and outlives the test; the ManagerTest destructor sets it back to true.
  for (const bool hashed : {false, true}) {
    AppConst::IsABNameEncrypt = hashed;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      // The bundles mostly do not exist: the record shows the name the load asked for.
      resources->LoadAssetBundle(c.path);
      // The expected hash comes from the same function the manager's names use, so this checks
      // which name is chosen and not the hash itself.
      const std::string expected = hashed ? Utility::abNameEncrypt(c.bundle) : std::string(c.bundle);
      EXPECT_TRUE(Manager::LoadAssetBundleInfos().ContainsKey(expected)) << expected;
      // Giving back the single reference removes the record, so each case starts without one. This
      // matters for the last two cases, which share scripts.abd: a leftover record would let the
      // second pass without its own load.
      resources->UnloadRes(c.path, 1, true);
      EXPECT_FALSE(Manager::LoadAssetBundleInfos().ContainsKey(expected));
    }
  }
}

TEST_F(ResourceManagerTest, EveryLoadHandsOutARealAsset) {
  auto panel = resources->LoadGameObjectAsync("UI/LoginPanel");
  auto sword = resources->LoadSpriteAsync("UI/Icons", "sword");
  auto scripts = resources->LoadTextAssetAsync("scripts");
  auto click = resources->LoadAudioClipAsync("Audio/Click");
  auto shader = resources->LoadShaderAsync("Shared/Shaders/Stone");
  auto material = resources->LoadAssetAsync("Shared/Materials/Stone", Engine::AssetType::Material);
  auto tree = resources->LoadAssetAsync("AI/Patrol", Engine::AssetType::BehaviourTree);
  auto unit = resources->LoadAssetAsync("Model/Battle/Unit01", Engine::AssetType::GameObject);
  EXPECT_FALSE(resources->GetGameObjectAsset(*unit)) << "nothing before the load is done";
  // The operations have different types, so the list names their common base and each pointer
  // converts to it. All eight loads are already under way together before the first wait.
  for (const auto& operation :
       std::initializer_list<std::shared_ptr<HarlGame::AssetBundles::AssetBundleLoadOperation>>{
           panel, sword, scripts, click, shader, material, tree, unit}) {
    ASSERT_TRUE(WaitDone(operation));
  }
  ASSERT_TRUE(panel->asset());
  EXPECT_EQ(panel->asset()->root().layer, 5);
  ASSERT_TRUE(sword->asset());
  EXPECT_EQ(sword->asset()->texture()->width(), 4);
  ASSERT_TRUE(scripts->asset());
  EXPECT_EQ(scripts->asset()->buffer.size(), std::string("packed script archive bytes").size());
  ASSERT_TRUE(click->asset());
  EXPECT_EQ(click->asset()->channels(), 2);
  ASSERT_TRUE(shader->asset());
  EXPECT_EQ(shader->asset()->source(), "Shader \"Custom/Stone\" { }");
  ASSERT_TRUE(resources->GetMaterialAsset(*material));
  EXPECT_EQ(resources->GetMaterialAsset(*material)->shaderName(), "Custom/Stone");
  EXPECT_FALSE(resources->GetGameObjectAsset(*material)) << "another type gives nothing";
  ASSERT_TRUE(resources->GetExternalBehaviorAsset(*tree));
  EXPECT_EQ(resources->GetExternalBehaviorAsset(*tree)->root().type, "Sequence");
  ASSERT_TRUE(resources->GetGameObjectAsset(*unit));
  EXPECT_EQ(resources->GetGameObjectAsset(*unit)->root().children.at(0).name, "Body");

  // The font part stands last because GTEST_SKIP returns from the test: by then the other asset
  // types have been checked.
  if (!fs::exists(kSystemFont)) GTEST_SKIP() << "no system font to build a font bundle from";
  auto font = resources->LoadAssetAsync("Fonts/Main", Engine::AssetType::Font);
  ASSERT_TRUE(WaitDone(font));
  ASSERT_TRUE(resources->GeFontAsset(*font));
  EXPECT_TRUE(resources->GeFontAsset(*font)->HasCharacter(U'A'));
}

TEST_F(ResourceManagerTest, SynchronousLoadsOpenAtOnceAndFailWithAnError) {
  const auto text = Engine::HandleCast<Engine::TextAsset>(resources->LoadMainAssetSync("Tables/Items"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), R"({"sword": 3})");
  // This takes the whole bundle the path maps to, tables.abd, and not just Items, hence two
  // assets.
  const auto all = resources->LoadAllAssetSync("Tables/Items");
  EXPECT_EQ(all.size(), 2u);
  const auto bundle = resources->LoadAssetBundle("Tables/Items");
  ASSERT_TRUE(bundle);
  // The main asset load, the load of all assets and the bundle load took one reference each, and
  // none has been given back.
  EXPECT_EQ(CountOf(Utility::abNameEncrypt("tables.abd")), 3);
  // The synchronous asset loads throw for a missing bundle, whereas LoadAssetBundle is called on
  // absent bundles in the path test and leaves a record instead.
  EXPECT_THROW(resources->LoadMainAssetSync("Missing/Thing"), Engine::InvalidOperationError);
  EXPECT_THROW(resources->LoadAllAssetSync("Missing/Thing"), Engine::InvalidOperationError);
}

TEST_F(ResourceManagerTest, UnloadResGivesBackThatManyReferences) {
  const std::string bundle = Utility::abNameEncrypt("audio.abd");
  // Three references are released in both rounds. With three loads that is exact; with two it is
  // one too many, and the count must stop at 0. The second round also shows that the bundle opens
  // again after being closed.
  for (int loads : {3, 2}) {
    SCOPED_TRACE(loads);
    std::shared_ptr<HarlGame::AssetBundles::AssetBundleLoadAudioClipOperationBase> last;
    for (int i = 0; i < loads; ++i) last = resources->LoadAudioClipAsync("Audio/Click");
    ASSERT_TRUE(WaitDone(last));
    const Engine::Handle<Engine::AudioClip> clip = last->asset();
    ASSERT_TRUE(clip);
    // Zero and negative amounts must change nothing; a negative one simply subtracted would raise
    // the count.
    resources->UnloadRes("Audio/Click", 0, true);
    resources->UnloadRes("Audio/Click", -1, true);
    EXPECT_EQ(CountOf(bundle), loads);
    resources->UnloadRes("Audio/Click", 3, true);
    // CountOf also gives 0 when the record is gone, so this holds whether the record was removed
    // or only emptied.
    EXPECT_EQ(CountOf(bundle), 0);
    EXPECT_FALSE(clip) << "closed with destruction of its objects";
  }
}

TEST_F(ResourceManagerTest, LevelsLoadFromBundlesOrDirectlyAndUnloadInTheNextFrame) {
  // Gives the later non-additive load another scene to replace.
  Engine::SceneManager::CreateScene("Boot");
  const std::size_t before = Engine::SceneManager::LoadedScenes().size();
  auto additive = resources->LoadLevelAsync("Scenes/Battle", true);
  ASSERT_TRUE(WaitDone(additive));
  EXPECT_EQ(additive->progress(), 1.0f);
  EXPECT_EQ(Engine::SceneManager::LoadedScenes().size(), before + 1);
  EXPECT_NE(Engine::GameObject::Find("Sky/Sun"), nullptr);

  resources->UnloadLevel("Battle");
  EXPECT_NE(Engine::SceneManager::GetSceneByName("Battle"), nullptr);
  Frame();
  EXPECT_EQ(Engine::SceneManager::GetSceneByName("Battle"), nullptr);

  auto single = resources->LoadLevelAsync("Scenes/Battle", false);
  ASSERT_TRUE(WaitDone(single));
  // Loading without the additive flag closes the other scenes, Boot included, so one is left
  // instead of before + 1.
  EXPECT_EQ(Engine::SceneManager::LoadedScenes().size(), 1u);
  EXPECT_EQ(Engine::SceneManager::GetActiveScene()->Name(), "Battle");

  // The synchronous form takes the scene name itself; the scenes bundle is still open.
  resources->LoadLevel("Battle", true);
  // Battle is already loaded, so a second scene of the same name is added beside it rather than
  // reused.
  EXPECT_EQ(Engine::SceneManager::LoadedScenes().size(), 2u);

  // Empties the log so that the message checked below can only come from this unload.
  console.Clear();
  resources->UnloadLevel("Nowhere");
  Frame();
  EXPECT_TRUE(console.Contains("Cannot unload the scene 'Nowhere'"));
}

TEST_F(ResourceManagerTest, ClearUnusedResDestroysLoadedAssetsNothingUses) {
  auto material = resources->LoadAssetAsync("Shared/Materials/Stone", Engine::AssetType::Material);
  ASSERT_TRUE(WaitDone(material));
  // The AssetPtr counts as a use of the material. The shader below is reached only through its
  // operation, which does not keep it alive, and neither does the kept material that names the
  // same shader.
  Engine::AssetPtr<Engine::Material> kept = resources->GetMaterialAsset(*material).Get();
  auto shader = resources->LoadShaderAsync("Shared/Shaders/Stone");
  ASSERT_TRUE(WaitDone(shader));
  ASSERT_TRUE(shader->asset());
  resources->ClearUnusedRes();
  Frame();
  EXPECT_FALSE(shader->asset());
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace AssetTests
