// Editor mode: the resource manager loads straight from the source asset folder the bundle builder reads,
// through the simulated operations — every asset type, by the same path rule, with no build, no manifest and
// no bundle manager at all; a source asset that changes loads again once the folder is told.
#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "assets/SourceAssetFolder.h"
#include "engine/Scene.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/TextAsset.h"

namespace AssetTests {
namespace {

using HarlGame::AppConst;
using HarlGame::AssetBundles::AssetBundleLoadOperation;
using HarlGame::AssetBundles::SourceAssetFolder;

// The standard sources of the bundle tests, read as they are (the built bundles beside them go unused).
class SourceAssetTest : public ManagerTest {
 protected:
  // The base constructor has already written the sources, so src is filled when the folder is set.
  SourceAssetTest() {
    AppConst::EditorMode = true;
    SourceAssetFolder::SetFolder(src.string());
  }
  // The source folder is static state shared by the tests, so it is forgotten here, while the base
  // class still holds the temporary directory.
  ~SourceAssetTest() override {
    SourceAssetFolder::Reset();
    AppConst::EditorMode = true;
  }

  // The simulated operations finish at their sixth poll; nothing waits for a worker.
  template <class Operation>
  static bool PolledDone(const std::shared_ptr<Operation>& operation) {
    // Asking IsDone is what moves a simulated operation on, so the number of calls matters. A
    // fresh operation returns false five times and true at the sixth call, the last one this loop
    // makes.
    for (int poll = 0; poll < 6; ++poll) {
      if (operation->IsDone()) return true;
    }
    return false;
  }
};

TEST_F(SourceAssetTest, EveryAssetTypeLoadsFromItsSourceWithNoBundleBuilt) {
  auto panel = resources->LoadGameObjectAsync("UI/LoginPanel");
  // The name is matched without regard to case, while the asset keeps its own spelling, Sword, as
  // checked below.
  auto sword = resources->LoadSpriteAsync("UI/Icons", "SWORD");
  auto scripts = resources->LoadTextAssetAsync("scripts");
  auto items = resources->LoadTextAssetAsync("Tables/Items");
  auto click = resources->LoadAudioClipAsync("Audio/Click");
  auto shader = resources->LoadShaderAsync("Shared/Shaders/Stone");
  auto material = resources->LoadAssetAsync("Shared/Materials/Stone", Engine::AssetType::Material);
  auto tree = resources->LoadAssetAsync("AI/Patrol", Engine::AssetType::BehaviourTree);
  auto button = resources->LoadAssetAsync("ui/common/Button", Engine::AssetType::Texture2D);  // any case
  auto font = resources->LoadAssetAsync("Fonts/Main", Engine::AssetType::Font);
  EXPECT_FALSE(panel->IsDone()) << "a simulated load answers like a finished one only from its sixth poll";
  for (const auto& operation : std::initializer_list<std::shared_ptr<AssetBundleLoadOperation>>{
           panel, sword, scripts, items, click, shader, material, tree, button, font}) {
    // The panel was already polled once above, so it finishes at the fifth call here; the others
    // need all six.
    EXPECT_TRUE(PolledDone(operation));
    EXPECT_EQ(operation->progress(), 1.0f);
  }
  ASSERT_TRUE(panel->asset());
  EXPECT_EQ(panel->asset()->root().layer, 5);
  ASSERT_TRUE(sword->asset());
  EXPECT_EQ(sword->asset()->GetName(), "Sword");
  EXPECT_EQ(sword->asset()->texture()->width(), 4);
  ASSERT_TRUE(scripts->asset());
  EXPECT_EQ(std::string(scripts->asset()->buffer.begin(), scripts->asset()->buffer.end()),
            "packed script archive bytes");
  ASSERT_TRUE(items->asset()) << "a text source without .bytes loads by its resource path";
  EXPECT_EQ(std::string(items->asset()->buffer.begin(), items->asset()->buffer.end()), R"({"sword": 3})");
  ASSERT_TRUE(click->asset());
  EXPECT_EQ(click->asset()->channels(), 2);
  ASSERT_TRUE(shader->asset());
  EXPECT_EQ(shader->asset()->source(), "Shader \"Custom/Stone\" { }");
  ASSERT_TRUE(resources->GetMaterialAsset(*material));
  EXPECT_EQ(resources->GetMaterialAsset(*material)->shaderName(), "Custom/Stone");
  EXPECT_TRUE(resources->GetExternalBehaviorAsset(*tree));
  ASSERT_TRUE(button->GetAsset<Engine::Texture2D>());
  EXPECT_EQ(button->GetAsset<Engine::Texture2D>()->width(), 2);
  EXPECT_TRUE(resources->GeFontAsset(*font));

  EXPECT_TRUE(resources->LoadMainAssetSync("Model/Battle/Unit01"));
  // Like the bundle form, this returns what the whole bundle holds: the path maps to
  // model.battle.abd, which has two assets.
  EXPECT_EQ(resources->LoadAllAssetSync("Model/Battle/Unit01").size(), 2u);
  resources->UnloadRes("UI/LoginPanel", 5, true);
  EXPECT_TRUE(panel->asset()) << "source assets keep no reference counts: releasing destroys nothing";

  EXPECT_TRUE(HarlGame::AssetBundles::AssetBundleManager::LoadAssetBundleInfos().Count() == 0)
      << "the bundle manager was never asked";
  EXPECT_TRUE(console.Texts(Engine::LogType::Error).empty());
}

TEST_F(SourceAssetTest, AScenesBundleOpensForALevelLoad) {
  auto level = resources->LoadLevelAsync("Scenes/Battle", true);
  // The loop polls at most five times, with a frame after each poll, and stops on its counter
  // without asking again. The ASSERT below then makes the sixth poll.
  for (int frame = 0; frame < 5 && !level->IsDone(); ++frame) Frame();
  ASSERT_TRUE(level->IsDone());
  EXPECT_TRUE(Engine::GameObject::Find("Sun"));
}

// Two failures are told apart: no file maps to the bundle at all, or the bundle exists but has no
// asset of that type and name.
TEST_F(SourceAssetTest, MissingSourcesAndBrokenSourcesSayWhichPath) {
  auto missing = resources->LoadGameObjectAsync("UI/Nowhere/Panel");
  EXPECT_TRUE(PolledDone(missing));
  EXPECT_FALSE(missing->asset());
  // UI/Nowhere/Panel drops its last part, which gives ui.nowhere.abd. The count of one shows that
  // polling the operation several times does not repeat the error.
  EXPECT_EQ(ErrorsContaining("no source asset for 'UI/Nowhere/Panel' in " + src.string() +
                             ": no file there maps to the bundle ui.nowhere.abd"),
            1);
  auto absent = resources->LoadAudioClipAsync("Audio/Bang");
  // The result is read without a single poll: a simulated load has settled its asset when the
  // request returns, and only IsDone holds back until the sixth call.
  EXPECT_FALSE(absent->asset());
  EXPECT_EQ(ErrorsContaining("no source asset for 'Audio/Bang' in " + src.string() +
                             ": its bundle has no AudioClip named Bang"),
            1);

  // A broken file is left out; its neighbours in the same bundle still load.
  WriteText(src / "Audio/Broken.wav", "not a wave");
  // The load of Audio/Bang has already read the audio folder, and sources are kept once read.
  // Forgetting the folder and setting it again makes the next load see the broken file.
  SourceAssetFolder::Reset();
  SourceAssetFolder::SetFolder(src.string());
  auto click = resources->LoadAudioClipAsync("Audio/Click");
  EXPECT_TRUE(click->asset());
  EXPECT_EQ(ErrorsContaining("source asset left out: " + (src / "Audio/Broken.wav").generic_string() +
                             ": is not a RIFF/WAVE file"),
            1);
}

TEST_F(SourceAssetTest, AChangedSourceLoadsAgainOnItsNextLoadOnceTheFolderIsTold) {
  auto before = resources->LoadTextAssetAsync("Tables/Items");
  ASSERT_TRUE(before->asset());
  WriteText(src / "Tables/Items.json", R"({"sword": 4})");
  // The file on disk already says 4, but nothing has told the folder, so the text read first is
  // served again.
  auto unchanged = resources->LoadTextAssetAsync("Tables/Items");
  EXPECT_EQ(std::string(unchanged->asset()->buffer.begin(), unchanged->asset()->buffer.end()),
            R"({"sword": 3})")
      << "read once until told otherwise";

  // Paths are given relative to the source folder, and the log line repeats them in that form.
  SourceAssetFolder::SourcesChanged({"Tables/Items.json"});
  auto after = resources->LoadTextAssetAsync("Tables/Items");
  ASSERT_TRUE(after->asset());
  EXPECT_EQ(std::string(after->asset()->buffer.begin(), after->asset()->buffer.end()), R"({"sword": 4})");
  EXPECT_TRUE(console.Contains("reloaded the source assets of tables.abd (Tables/Items.json changed)"));

  // A navigation mesh baked from a scene of another folder is baked again when the scene changes.
  WriteText(src / "Levels/Ground.navmesh", R"({"scene": "../Scenes/Battle.scene", "meshes": [{
      "vertices": [[0, 0, 0], [0, 0, 4], [12, 0, 4], [12, 0, 0]], "triangles": [0, 1, 2, 0, 2, 3]}]})");
  SourceAssetFolder::SourcesChanged({"Levels/Ground.navmesh"});
  // This load has to come before the scene change: it bakes the mesh, so that there is something
  // to reload and a known link to the scene.
  ASSERT_TRUE(resources->LoadTextAssetAsync("Levels/Ground")->asset());
  // The scene file itself is not rewritten; being told of its path is enough. What is tested is
  // that the change reaches levels.abd from another folder.
  SourceAssetFolder::SourcesChanged({"Scenes/Battle.scene"});
  ASSERT_TRUE(resources->LoadTextAssetAsync("Levels/Ground")->asset());
  EXPECT_TRUE(console.Contains("reloaded the source assets of levels.abd (Scenes/Battle.scene changed)"));

  WriteText(src / "Tables/Extra/Weapons.csv", "axe,2");  // a new file, a new bundle
  SourceAssetFolder::SourcesChanged({"Tables/Extra/Weapons.csv"});
  auto added = resources->LoadTextAssetAsync("Tables/Extra/Weapons");
  ASSERT_TRUE(added->asset());
  // The file holds axe,2, which is five bytes.
  EXPECT_EQ(added->asset()->buffer.size(), 5u);
}

TEST_F(SourceAssetTest, OutsideEditorModeTheBundlesServeAsBefore) {
  // The source folder stays set, yet it must no longer be consulted. This fixture never calls
  // Initialise, so the bundle manager has no manifest and answers with its error.
  AppConst::EditorMode = false;
  auto panel = resources->LoadGameObjectAsync("UI/LoginPanel");
  EXPECT_FALSE(panel->asset());
  EXPECT_TRUE(console.Contains("Please initialize AssetBundleManifest"))
      << "the request went to the bundle manager, which no start-up initialised";
}

}  // namespace
}  // namespace AssetTests
