// Closing bundles with and without their objects, and unloading assets nothing uses.
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "assets/Utility.h"
#include "engine/Scene.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "support/EngineFixture.h"

namespace AssetTests {
namespace {

using namespace Engine;
using HarlGame::AssetBundles::Utility;

class AssetLifetimeTest : public TestSupport::EngineTest {
 protected:
  AssetLifetimeTest() {
    WriteStandardSources(folder.src);
    Build(folder, false, false);
  }
  AssetBundle* Open(const std::string& name) {
    return AssetBundle::LoadFromFile((folder.out / name).string());
  }
  BuiltFolder folder;
};

TEST_F(AssetLifetimeTest, UnloadWithoutObjectsKeepsThemUsable) {
  AssetBundle* scripts = Open("scripts.abd");
  AssetBundle* icons = Open("ui.icons.abd");
  ASSERT_NE(scripts, nullptr);
  ASSERT_NE(icons, nullptr);
  Handle<TextAsset> text = scripts->LoadAsset<TextAsset>("scripts");
  Handle<Sprite> sword = icons->LoadAsset<Sprite>("Icons");
  Handle<AssetBundle> scriptsHandle = scripts;

  scripts->Unload(false);
  icons->Unload(false);
  EXPECT_FALSE(scriptsHandle);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "packed script archive bytes");  // the map lives on with the asset
  ASSERT_TRUE(sword);
  EXPECT_EQ(sword->texture()->width(), 4);

  // Opening the file again gives new objects.
  EXPECT_NE(Open("scripts.abd")->LoadAsset<TextAsset>("scripts"), text.Get());
}

TEST_F(AssetLifetimeTest, UnloadWithObjectsDestroysEverythingLoadedFromIt) {
  AssetBundle* icons = Open("ui.icons.abd");
  const auto loaded = icons->LoadAssetWithSubAssets("Icons");
  ASSERT_EQ(loaded.size(), 3u);
  std::vector<Handle<Object>> handles(loaded.begin(), loaded.end());
  AssetPtr<Sprite> held = icons->LoadAsset<Sprite>("Icons");
  icons->Unload(true);
  for (const auto& handle : handles) EXPECT_FALSE(handle);
  EXPECT_FALSE(held);  // a use does not outlive an explicit unload
}

TEST_F(AssetLifetimeTest, DestroyingTheBundleObjectClosesIt) {
  AssetBundle* scenes = Open("scenes.abd");
  ASSERT_TRUE(SceneManager::HasSceneBuilder("Battle"));
  Object::Destroy(scenes);
  Frame();
  EXPECT_FALSE(SceneManager::HasSceneBuilder("Battle"));
}

TEST_F(AssetLifetimeTest, UnusedAssetsGoAtTheEndOfTheFrame) {
  AssetBundle* icons = Open("ui.icons.abd");
  AssetBundle* scripts = Open("scripts.abd");
  Handle<TextAsset> text = scripts->LoadAsset<TextAsset>("scripts");
  Handle<Texture2D> texture = icons->LoadAsset<Texture2D>("Icons");
  AssetPtr<Sprite> sword = icons->LoadAsset<Sprite>("Icons");
  Handle<Sprite> shield = dynamic_cast<Sprite*>(icons->LoadAssetWithSubAssets("Icons", AssetType::Sprite)[1]);
  Handle<Texture2D> ownTexture = Object::Create<Texture2D>("procedural", 2, 2);

  auto first = Resources::UnloadUnusedAssets();
  EXPECT_FALSE(first->IsDone());  // destruction waits for the end of the frame
  EXPECT_TRUE(text);
  Frame();
  EXPECT_TRUE(first->IsDone());
  EXPECT_EQ(first->Count(), 2u);
  EXPECT_FALSE(text);
  EXPECT_FALSE(shield);
  EXPECT_TRUE(sword);
  EXPECT_TRUE(texture);     // the held sprite uses it
  EXPECT_TRUE(ownTexture);  // not from a bundle

  // Without the last use, the sprite and its texture go in one pass.
  sword = AssetPtr<Sprite>();
  auto second = Resources::UnloadUnusedAssets();
  Frame();
  EXPECT_EQ(second->Count(), 2u);
  EXPECT_FALSE(texture);

  // The bundle is still open: a new load makes new objects.
  auto* reloaded = scripts->LoadAsset<TextAsset>("scripts");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->text(), "packed script archive bytes");
}

TEST_F(AssetLifetimeTest, TexturesCanBeMadeAndPainted) {
  auto* texture = Object::Create<Texture2D>("canvas", 3, 2);
  EXPECT_EQ(texture->GetRawTextureData().size(), 24u);
  EXPECT_EQ(texture->GetPixel(2, 1), Color32{});
  texture->SetPixel(2, 1, {9, 8, 7, 6});
  texture->SetPixel(5, 5, {1, 1, 1, 1});  // outside: ignored
  EXPECT_EQ(texture->GetPixel(2, 1), (Color32{9, 8, 7, 6}));
  EXPECT_EQ(texture->GetPixel(9, 9), (Color32{9, 8, 7, 6}));  // reads clamp to the edge
}

}  // namespace
}  // namespace AssetTests
