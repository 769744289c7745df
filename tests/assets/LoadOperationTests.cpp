// Load operations over built bundles: the step sequence of a real operation, failures, the text-asset and
// sprite rules, and the simulated operations.
#include "assets/AssetBundleLoadOperations.h"

#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "assets/AssetBundleLoadSimulateOperations.h"
#include "assets/LuaStringBuffer.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace AssetTests {
namespace {

using namespace HarlGame::AssetBundles;
using HarlGame::LuaStringBuffer;

// Operations built by hand take the hashed bundle name, not a resource path.
const std::string kUnitBundle = Utility::abNameEncrypt("model.battle.abd");

class LoadOperationTest : public ManagerTest {
 protected:
  LoadOperationTest() { Initialise(); }
};

TEST_F(LoadOperationTest, RealOperationWaitsForItsBundleThenIssuesItsLoadOnce) {
  // The registered request opens the bundle; this one is stepped by hand.
  auto opener = resources->LoadGameObjectAsync("Model/Battle/Unit01");
  AssetBundleLoadGameObjectOperation operation(kUnitBundle, "Unit01");
  std::vector<bool> steps;
  ASSERT_TRUE(FramesUntil([&] {
    EXPECT_EQ(operation.progress(), 0.0f);
    EXPECT_FALSE(operation.IsDone());
    // Update returns true while it wants another call, and the first false ends the loop. The
    // checks above run before each call, so they also hold just before the load is issued.
    steps.push_back(operation.Update());
    return !steps.back();
  }));
  EXPECT_GE(steps.size(), 2u);  // waiting at least until the first frame has taken over the open
  EXPECT_FALSE(operation.Update()) << "the load is issued once";
  ASSERT_TRUE(FramesUntil([&] { return operation.isDone(); }));
  EXPECT_EQ(operation.progress(), 1.0f);
  ASSERT_TRUE(operation.asset());
  EXPECT_EQ(operation.asset()->GetName(), "Unit01");
  EXPECT_FALSE(operation.MoveNext());
}

TEST_F(LoadOperationTest, FailedOperationReportsItsErrorOnEveryPoll) {
  AssetBundleLoadShaderOperation operation("nothing.abd", "Stone");
  EXPECT_FALSE(operation.Update());
  // Cleared after Update, so the count below covers the polls alone: isDone, IsDone and MoveNext
  // each write the error once, which makes three equal lines.
  console.Clear();
  const std::string error =
      "Can't Find AssetBundleName:nothing.abd In LoadAssetBundleInfos May be a bug or unloaded!!!";
  EXPECT_TRUE(operation.isDone());
  EXPECT_TRUE(operation.IsDone());
  EXPECT_FALSE(operation.MoveNext());
  EXPECT_EQ(console.Texts(Engine::LogType::Error), (std::vector<std::string>(3, error)));
  // Done does not mean loaded: a failed operation ends with progress 0 and no asset.
  EXPECT_EQ(operation.progress(), 0.0f);
  EXPECT_FALSE(operation.asset());
}

TEST_F(LoadOperationTest, TextAssetOperationLoadsTheBytesAssetAndHandsOutFreshBuffers) {
  auto scripts = resources->LoadTextAssetAsync("scripts");
  // Tables/Items has Items.json and Items.txt but no Items.bytes: the first text asset of that name loads.
  auto items = resources->LoadTextAssetAsync("Tables/Items");
  ASSERT_TRUE(WaitDone(scripts));
  ASSERT_TRUE(WaitDone(items));
  const auto first = scripts->asset();
  const auto second = scripts->asset();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Each asset() call wraps the bytes in a new LuaStringBuffer, so the pointers differ while the
  // contents are equal.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->buffer, second->buffer);
  EXPECT_EQ(std::string(first->buffer.begin(), first->buffer.end()), "packed script archive bytes");
  const auto itemsText = items->asset();
  ASSERT_TRUE(itemsText);
  EXPECT_EQ(std::string(itemsText->buffer.begin(), itemsText->buffer.end()), R"({"sword": 3})");
}

TEST_F(LoadOperationTest, SpriteOperationMatchesSubSpriteNamesInAnyCase) {
  auto shield = resources->LoadSpriteAsync("UI/Icons", "SHIELD");
  auto missing = resources->LoadSpriteAsync("UI/Icons", "Axe");
  ASSERT_TRUE(WaitDone(shield));
  ASSERT_TRUE(WaitDone(missing));
  ASSERT_TRUE(shield->asset());
  // The name is the one stored in the bundle, not the spelling asked for.
  EXPECT_EQ(shield->asset()->GetName(), "Shield");
  // The source gives [2, 0, 2, 1] with y from the top, while the engine counts from the bottom. In
  // an image of height 2 that makes y = 2 - 0 - 1 = 1.
  EXPECT_EQ(shield->asset()->rect(), (Engine::Rect{2, 1, 2, 1}));
  // An unknown sprite name still lets the operation finish, with an empty asset.
  EXPECT_FALSE(missing->asset());
}

TEST_F(LoadOperationTest, TypedSimulatedOperationsAnswerDoneFromTheSixthPoll) {
  auto unit =
      Engine::HandleCast<Engine::GameObjectTemplate>(resources->LoadMainAssetSync("Model/Battle/Unit01"));
  ASSERT_TRUE(unit);
  auto buffer = std::make_shared<LuaStringBuffer>(std::vector<std::uint8_t>{1, 2, 3});
  AssetBundleLoadGameObjectOperationSimulate gameObject(unit.Get());
  // Three of the five get null, which shows that the number of polls does not depend on the asset.
  AssetBundleLoadSpriteOperationSimulate sprite(nullptr);
  AssetBundleLoadTextAssetOperationSimulate text(buffer);
  AssetBundleLoadAudioClipOperationSimulate audio(nullptr);
  AssetBundleLoadShaderOperationSimulate shader(nullptr);
  for (AssetBundleLoadOperation* operation :
       std::initializer_list<AssetBundleLoadOperation*>{&gameObject, &sprite, &text, &audio, &shader}) {
    EXPECT_FALSE(operation->Update());
    // Every way of polling counts: MoveNext true means "not done yet".
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FALSE(operation->isDone());
    EXPECT_TRUE(operation->MoveNext());
    EXPECT_FALSE(operation->IsDone());
    EXPECT_FALSE(operation->IsDone());
    // Reading the progress is not a poll, and it gives 1 even before the operation is done. The
    // five calls above are polls one to five, and the IsDone below is the sixth.
    EXPECT_EQ(operation->progress(), 1.0f);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(operation->Current(), nullptr);
  }
  EXPECT_EQ(gameObject.asset(), unit);
  // The simulation gives back the very buffer it was given, unlike the real operation, which makes
  // a new one for each call.
  EXPECT_EQ(text.asset(), buffer);
}

TEST_F(LoadOperationTest, GenericAndLevelSimulationsNeedNoBundle) {
  auto material = resources->LoadMainAssetSync("Shared/Materials/Stone");
  ASSERT_TRUE(material);
  AssetBundleLoadAssetOperationSimulation generic(material.Get());
  // Done at the first poll, without the countdown of the typed simulations.
  EXPECT_TRUE(generic.IsDone());
  EXPECT_EQ(generic.progress(), 1.0f);
  EXPECT_TRUE(generic.GetAsset<Engine::Material>());
  // The stored object is cast to the type asked for, so a material asked for as a shader gives
  // null.
  EXPECT_FALSE(generic.GetAsset<Engine::Shader>());

  ASSERT_TRUE(resources->LoadAssetBundle("Scenes/Battle"));  // makes the scene known
  AssetBundleLoadLevelSimulationOperation level("ignored", "Battle", false);
  EXPECT_FALSE(level.Update());
  EXPECT_FALSE(level.IsDone());
  EXPECT_EQ(level.progress(), 0.0f);
  // The level load needs a frame to run before the operation reports done and the scene's objects
  // can be found.
  Frame();
  EXPECT_TRUE(level.IsDone());
  EXPECT_EQ(level.progress(), 1.0f);
  ASSERT_NE(Engine::SceneManager::GetSceneByName("Battle"), nullptr);
  EXPECT_NE(Engine::GameObject::Find("Sky/Sun"), nullptr);
}

TEST(LuaStringBufferTest, KeepsAnArrayAndCopiesFromAnAddress) {
  std::vector<std::uint8_t> bytes{7, 8, 9};
  const std::uint8_t* data = bytes.data();
  LuaStringBuffer kept(std::move(bytes));
  // The same address as before the move shows that the array was taken over, not copied.
  EXPECT_EQ(kept.buffer.data(), data);

  const char text[] = "abc";
  LuaStringBuffer copied(text, 3);
  EXPECT_EQ(copied.buffer, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  // A null address is accepted with length 0. A negative length, or null with a positive length,
  // throws.
  EXPECT_TRUE(LuaStringBuffer(nullptr, 0).buffer.empty());
  EXPECT_THROW(LuaStringBuffer(text, -1), Engine::ArgumentError);
  EXPECT_THROW(LuaStringBuffer(nullptr, 2), Engine::ArgumentError);
}

}  // namespace
}  // namespace AssetTests
