// harlpack bakes a navigation mesh source into a text asset that the navigation mesh loads: from a scene's
// walkable meshes placed by their transforms, and from meshes listed inline.
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "assets/Utility.h"
#include "engine/Errors.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/nav/NavMesh.h"
#include "support/EngineFixture.h"

namespace AssetTests {
namespace {

using HarlGame::AssetBundles::Utility;

constexpr const char* kSquare =
    R"("vertices": "[[0, 0, 0], [0, 0, 4], [4, 0, 4], [4, 0, 0]]", "triangles": "[0, 1, 2, 0, 2, 3]")";

class NavMeshSourceTest : public TestSupport::EngineTest {
 protected:
  ~NavMeshSourceTest() override { Engine::Nav::NavMesh::Clear(); }
  BuiltFolder folder;
};

TEST_F(NavMeshSourceTest, ASceneAndInlineMeshesBakeIntoOneLoadableMesh) {
  // The scene's square sits at x 10 inside a parent at x 2 (so 12 .. 16); the inline strip joins it to the
  // origin.
  WriteText(folder.src / "Levels/Battle.scene",
            std::string(R"({"roots": [{"name": "Level", "position": [2, 0, 0],
      "children": [{"name": "Floor", "position": [10, 0, 0],
                    "components": [{"type": "WalkableMesh", "properties": {)") +
                kSquare + "}}]}]}]}");
  WriteText(folder.src / "Levels/Ground.navmesh", R"({"scene": "Battle.scene",
      "meshes": [{"vertices": [[0, 0, 0], [0, 0, 4], [12, 0, 4], [12, 0, 0]], "triangles": [0, 1, 2, 0, 2, 3]}],
      "settings": {"agentRadius": 0.3}})");
  Build(folder);
  const std::string name = Utility::abNameEncrypt("levels.abd");
  Engine::AssetBundle* bundle = Engine::AssetBundle::LoadFromFile(
      (folder.out / name).string(), static_cast<std::uint64_t>(Utility::LeadingByteCount(name)));
  ASSERT_NE(bundle, nullptr);
  auto* asset = bundle->LoadAsset<Engine::TextAsset>("Ground");  // found as a text asset load names it
  ASSERT_NE(asset, nullptr);
  Engine::Nav::NavMesh::Load(asset->bytes());
  const auto path = Engine::Nav::NavMesh::CalculatePath({1, 0, 2}, {15, 0, 2});
  ASSERT_TRUE(path);
  EXPECT_FALSE(Engine::Nav::NavMesh::CalculatePath({1, 0, 2}, {18, 0, 2}));  // past the scene's square
}

TEST_F(NavMeshSourceTest, AChangedSceneRebakesTheMeshOfAnotherFolderThatNamesIt) {
  const auto scene = [](int x) {
    return std::string(R"({"roots": [{"name": "Floor", "position": [)") + std::to_string(x) +
           R"(, 0, 0], "components": [{"type": "WalkableMesh", "properties": {)" + kSquare + "}}]}]}";
  };
  WriteText(folder.src / "Scenes/Battle.scene", scene(0));
  WriteText(folder.src / "Levels/Ground.navmesh", R"({"scene": "../Scenes/Battle.scene"})");
  Build(folder);
  Build(folder);
  EXPECT_FALSE(folder.Find("levels.abd")->rebuilt);
  WriteText(folder.src / "Scenes/Battle.scene", scene(20));
  Build(folder);
  EXPECT_TRUE(folder.Find("levels.abd")->rebuilt);
  EXPECT_TRUE(folder.Find("scenes.abd")->rebuilt);
}

TEST_F(NavMeshSourceTest, BadSourcesAreRefusedWithTheFileNamed) {
  WriteText(folder.src / "Levels/Ground.navmesh",
            R"({"meshes": [{"vertices": [[0, 0, 0], [0, 0, 4]], "triangles": [0, 1, 2]}]})");
  try {
    Build(folder);
    FAIL() << "built";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Ground.navmesh"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("a triangle names a missing vertex"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace AssetTests
