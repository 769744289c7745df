/*
 * Follows a mesh from OBJ text to pixels on the screen. The importer is first checked alone on
 * indices, normals and error messages; then the same square is written to a source folder with a
 * material and a PNG, built into a bundle, loaded back and drawn. The files have to be written
 * before the build, and the bundle is found through the name the build returns.
 */
#include <filesystem>
#include <fstream>

#include "BundleBuilder.h"
#include "RenderFixture.h"
#include "engine/assets/AssetBundle.h"
#include "engine/import/ObjImport.h"

namespace {

using namespace Engine;
namespace fs = std::filesystem;

// The folder name contains the process id, so test processes running side by side do not share
// files. It is deleted before each test as well as after, because a run that was cut short may
// have left one behind.
class MeshAssetTest : public RenderTest::RenderFixture {
 protected:
  MeshAssetTest() : folder(fs::temp_directory_path() / ("harl_mesh_" + std::to_string(::getpid()))) {
    fs::remove_all(folder);
  }
  ~MeshAssetTest() override { fs::remove_all(folder); }

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path folder;
};

// A unit square in the xy plane, seen from -z in the engine (from +z in the file's right-handed axes).
constexpr const char* kSquare = R"(# a square with two materials
v -1 -1 0
v 1 -1 0
v 1 1 0
v -1 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
usemtl left
f 1/1/1 2/2/1 3/3/1
usemtl right
f -4/-4/-1 -2/-2/-1 -1/-1/-1
)";

TEST_F(MeshAssetTest, ObjFacesBecomeSubMeshesWithSharedCorners) {
  // Each usemtl starts a new sub-mesh. The second face uses negative indices, which count back
  // from the latest entry: with four vertices -4, -2 and -1 mean corners 0, 2 and 3. Corners with
  // the same position, uv and normal are stored once, so six face corners need four vertices.
  const auto mesh = Engine::Import::ImportObj(kSquare);
  ASSERT_EQ(mesh.subMeshes.size(), 2u);
  EXPECT_EQ(mesh.subMeshes[0], (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(mesh.subMeshes[1], (std::vector<std::uint32_t>{0, 2, 3}));  // corners 1 and 3 are shared
  ASSERT_EQ(mesh.positions.size(), 4u);
  EXPECT_EQ(mesh.normals[0], glm::vec3(0, 0, -1));  // z turned for the left-handed engine
  EXPECT_EQ(mesh.uv[2], glm::vec2(1, 1));

  const auto quad = Engine::Import::ImportObj("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
  EXPECT_EQ(quad.subMeshes.at(0).size(), 6u);  // a quad fans into two triangles
  EXPECT_TRUE(quad.uv.empty());

  // The first case has one vertex, so index 1 is accepted and index 2 is the first to be refused.
  const std::pair<const char*, const char*> errors[] = {
      {"v 0 0 0\nf 1 2 3\n", "line 2: position index 2 is outside"},
      {"v 0 0\n", "line 1: 'v' needs three numbers"},
      {"v 0 0 x\n", "line 1: 'x' is not a number"},
      {"# nothing\n", "no faces"},
  };
  for (const auto& [text, message] : errors) {
    try {
      Engine::Import::ImportObj(text);
      // Reached only if the import did not throw; it records the failure and lets the other cases
      // run.
      ADD_FAILURE() << "no error for " << text;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
}

// Built by the bundle builder, loaded from the bundle: the mesh with its sub-meshes, the material with its
// texture resolved to the texture object of the same bundle, drawn as authored.
TEST_F(MeshAssetTest, BundledMeshAndMaterialDraw) {
  const fs::path src = folder / "src";
  Write(src / "Model/Square.obj", kSquare);
  // The material names its texture by path without the extension, and the bundle has to resolve
  // that to the Checker image written below.
  Write(
      src / "Model/Paint.mat",
      R"({"shader": "Unlit/Texture", "colors": {"_Color": [1, 1, 1, 1]}, "textures": {"_MainTex": "Model/Checker"}})");
  std::vector<std::uint8_t> png = Quadrants(2)->EncodeToPNG();
  fs::create_directories(src / "Model");
  std::ofstream(src / "Model/Checker.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  HarlPack::BundleBuildOptions options{src, folder / "out", "Linux", false, false, {}};
  const auto built = HarlPack::BuildBundles(options);
  ASSERT_EQ(built.bundles.size(), 1u);

  AssetBundle* bundle = AssetBundle::LoadFromFile((folder / "out" / built.bundles[0].name).string());
  ASSERT_NE(bundle, nullptr);
  auto* mesh = bundle->LoadAsset<Mesh>("Square");
  auto* material = bundle->LoadAsset<Material>("Paint");
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(mesh->subMeshCount(), 2);
  EXPECT_EQ(mesh->vertices().size(), 4u);
  ASSERT_NE(material->mainTexture(), nullptr);
  // Comparing pointers shows that the material shares the bundle's texture object and does not
  // hold a second copy.
  EXPECT_EQ(material->mainTexture(), bundle->LoadAsset<Texture2D>("Checker"));
  // Point filtering keeps each quarter of the tiny texture a flat colour, so exact pixel values
  // can be expected.
  static_cast<Texture2D*>(material->mainTexture())->SetFilterMode(FilterMode::Point);

  GameObject* object = MakeMeshObject(mesh, material, {0, 0, 0});
  // One material slot for each sub-mesh: the second entry is there for the triangle 0, 2, 3.
  object->GetComponent<MeshRenderer>()->SetSharedMaterials({material, material});
  Camera* camera = MakeCamera();
  camera->orthographic = true;
  camera->orthographicSize = 2;
  Texture2D* screen = Screen();
  auto at = [&](float x, float y) {
    const glm::vec3 p = camera->WorldToScreenPoint({x, y, 0});
    return screen->GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  // This point and the next lie on the diagonal both triangles share; (-0.5, 0.5) is inside the
  // second triangle alone, so its colour proves that the second sub-mesh was drawn.
  EXPECT_EQ(at(-0.5f, -0.5f), (Color32{255, 0, 0, 255}));    // bottom left of the texture
  EXPECT_EQ(at(0.5f, 0.5f), (Color32{255, 255, 255, 255}));  // top right
  EXPECT_EQ(at(-0.5f, 0.5f), (Color32{0, 0, 255, 255}));     // the second sub-mesh's triangle
}

}  // namespace
