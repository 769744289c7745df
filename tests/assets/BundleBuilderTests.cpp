/*
 * Runs the real bundle builder on small source folders and checks the result from the outside: the
 * grouping of sources, the contents of the written files, and the sources it refuses. A test
 * writes sources into its own folder, calls Build, which stores the builder's result there, and
 * then looks bundles up by plain name, because the files on disk carry hashed names unless a test
 * turns that off. The output is read back through the engine, the checksum parser or the
 * inspector, so writer and readers have to change together.
 */
#include "BundleBuilder.h"

#include <sstream>

#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "BundleInspect.h"
#include "assets/AssetBundleMD5Infos.h"
#include "assets/Utility.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/Md5.h"
#include "support/EngineFixture.h"

namespace AssetTests {
namespace {

using HarlGame::AssetBundles::Utility;

class BundleBuilderTest : public TestSupport::EngineTest {
 protected:
  // GoogleTest makes a new fixture object for each test, so no test sees sources or output left by
  // another.
  BuiltFolder folder;
};

TEST_F(BundleBuilderTest, GroupsSourcesByTheResourcePathRule) {
  WriteStandardSources(folder.src);
  Build(folder);
  // The loop looks up just these bundles and does not demand that there are no others. A bundle
  // for Fonts/Main.ttf can also exist, because that source is copied only on machines that have
  // the system font.
  const struct {
    const char* bundle;
    std::vector<std::string> assets;
  } expected[] = {
      {"scripts.abd", {"scripts.bytes"}},
      {"tables.abd", {"Items.json", "Items.txt"}},
      {"ui.icons.abd", {"Icons.png"}},  // UI is a separate-bundle folder
      {"ui.loginpanel.abd", {"LoginPanel.object"}},
      {"ui.common.abd", {"Button.png"}},  // its sub-folder is not
      {"model.battle.abd", {"Unit01.object", "Unit02.object"}},
      {"shared.materials.abd", {"Stone.mat"}},
      {"shared.shaders.abd", {"Stone.shader"}},
      {"audio.abd", {"Click.wav"}},
      {"ai.abd", {"Patrol.tree"}},
      {"scenes.abd", {"Battle.scene"}},
  };
  for (const auto& e : expected) {
    const auto* bundle = folder.Find(e.bundle);
    ASSERT_NE(bundle, nullptr) << e.bundle;
    EXPECT_EQ(bundle->name, Utility::abNameEncrypt(e.bundle));
    // Vector equality also fixes the order, so Items.json has to come before Items.txt.
    EXPECT_EQ(bundle->assets, e.assets) << e.bundle;
  }
}

TEST_F(BundleBuilderTest, WritesLeadingBytesChecksumListAndManifest) {
  WriteStandardSources(folder.src);
  Build(folder);
  const HarlGame::AssetBundles::AssetBundleMD5Infos list(ReadBytes(folder.result.checksumListPath));
  // The manifest bundle is not one of result.bundles, so the list has no entry for it either.
  EXPECT_EQ(list.m_AssetBundleMD5.Count(), static_cast<int>(folder.result.bundles.size()));
  for (const auto& bundle : folder.result.bundles) {
    const auto bytes = ReadBytes(folder.out / bundle.name);
    // The listed MD5 and size cover the whole file, leading bytes included. The manifest hash
    // further down covers just the content after them, so the two are not interchangeable.
    EXPECT_EQ(list.GetAssetBundleMD5(bundle.name), Engine::Md5::Digest(bytes).ToString()) << bundle.plainName;
    EXPECT_EQ(list.GetAssetBundleSize(bundle.name), static_cast<std::int32_t>(bytes.size()));
    // The host's offset rule finds the bundle data; offset 0 does not.
    const auto offset = static_cast<std::uint64_t>(Utility::LeadingByteCount(bundle.name));
    // If the offset were 0, the open at offset 0 below would be the correct one and its null check
    // would be wrong, so this has to hold first.
    ASSERT_GT(offset, 0u);
    EXPECT_EQ(bundle.leadingBytes, offset);
    EXPECT_EQ(Engine::AssetBundle::LoadFromFile((folder.out / bundle.name).string(), 0), nullptr);
    auto* opened = Engine::AssetBundle::LoadFromFile((folder.out / bundle.name).string(), offset);
    ASSERT_NE(opened, nullptr) << bundle.plainName;
    opened->Unload(false);
  }

  // The manifest bundle has no leading bytes and its one asset names every bundle with a content hash.
  EXPECT_EQ(folder.result.manifestPath, folder.out / "Linux");
  auto* manifestBundle = Engine::AssetBundle::LoadFromFile(folder.result.manifestPath.string());
  ASSERT_NE(manifestBundle, nullptr);
  EXPECT_EQ(manifestBundle->GetAllAssetNames(), std::vector<std::string>{"AssetBundleManifest"});
  auto* manifest = manifestBundle->LoadAsset<Engine::AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAllAssetBundles().size(), folder.result.bundles.size());
  const auto* scripts = folder.Find("scripts.abd");
  const auto scriptBytes = ReadBytes(folder.out / scripts->name);
  const std::vector<std::uint8_t> content(scriptBytes.begin() + scripts->leadingBytes, scriptBytes.end());
  EXPECT_EQ(manifest->GetAssetBundleHash(scripts->name), Engine::Md5::Digest(content));
  EXPECT_FALSE(manifest->GetAssetBundleHash("no such bundle").IsValid());
}

TEST_F(BundleBuilderTest, DependenciesComeFromTheFolderFilesDeepestFirst) {
  WriteStandardSources(folder.src);
  Build(folder);
  auto* manifestBundle = Engine::AssetBundle::LoadFromFile(folder.result.manifestPath.string());
  ASSERT_NE(manifestBundle, nullptr);
  auto* manifest = manifestBundle->LoadAsset<Engine::AssetBundleManifest>("AssetBundleManifest");
  // The manifest is keyed by the hashed file names, so plain names have to go through
  // abNameEncrypt before a query.
  const std::string battle = Utility::abNameEncrypt("model.battle.abd");
  const std::string materials = Utility::abNameEncrypt("shared.materials.abd");
  const std::string shaders = Utility::abNameEncrypt("shared.shaders.abd");
  EXPECT_EQ(manifest->GetDirectDependencies(battle), std::vector<std::string>{materials});
  // Battle names materials in its .bundledeps and materials names shaders, so the full list has
  // two entries against one direct entry. Shaders come first, which lets a loader walk the list
  // from front to back and have them open before the materials that need them.
  EXPECT_EQ(manifest->GetAllDependencies(battle), (std::vector<std::string>{shaders, materials}));
  EXPECT_EQ(manifest->GetAllDependencies(materials), std::vector<std::string>{shaders});
  EXPECT_TRUE(manifest->GetAllDependencies(shaders).empty());
}

TEST_F(BundleBuilderTest, PlainNamesAndNoLeadingBytes) {
  WriteText(folder.src / "UI/Common/Button.txt", "b");
  Build(folder, false, false);
  ASSERT_EQ(folder.result.bundles.size(), 1u);
  EXPECT_EQ(folder.result.bundles[0].name, "ui.common.abd");
  auto* bundle = Engine::AssetBundle::LoadFromFile((folder.out / "ui.common.abd").string());
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(bundle->Contains("Button"));
}

TEST_F(BundleBuilderTest, TheSameSourcesGiveTheSameBytes) {
  WriteStandardSources(folder.src);
  Build(folder);
  BuiltFolder again;
  WriteStandardSources(again.src);
  Build(again);
  // The checksum list holds the MD5 and size of each bundle, so comparing the lists compares the
  // bundles too. The two builds run in different, randomly named folders, so a path that got into
  // the output would show up here.
  EXPECT_EQ(ReadBytes(folder.result.checksumListPath), ReadBytes(again.result.checksumListPath));
  EXPECT_EQ(ReadBytes(folder.result.manifestPath), ReadBytes(again.result.manifestPath));
}

TEST_F(BundleBuilderTest, RefusesBadSourcesWithTheFileNamed) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> write;
    const char* message;
  } cases[] = {
      {"unknown extension", [](const fs::path& src) { WriteText(src / "A/readme.md", "x"); }, "readme.md"},
      {"sprites without image",
       [](const fs::path& src) {
         WriteText(src / "A/x.txt", "x");
         WriteText(src / "A/Lonely.sprites", "{}");
       },
       "Lonely.sprites"},
      {"sprite outside its image",
       [](const fs::path& src) {
         WritePng(src / "A/I.png", 2, 2, [](int, int) { return Engine::Color32{}; });
         // The rectangle is x, y, width, height: starting at 1 with a size of 2 it ends at 3, past
         // the 2 pixels of the image on both axes.
         WriteText(src / "A/I.sprites", R"({"sprites": [{"name": "s", "rect": [1, 1, 2, 2]}]})");
       },
       "outside the 2x2 image"},
      {"bad JSON", [](const fs::path& src) { WriteText(src / "A/O.object", "{"); },
       "O.object: is not valid JSON"},
      {"clip of an unknown wrap mode",
       [](const fs::path& src) {
         WriteText(src / "A/Walk.anim.bytes",
                   R"({"format": "harl-clip", "version": 1, "wrapMode": "Bounce"})");
       },
       "Walk.anim.bytes: harl-clip: 'wrapMode' has no wrap mode \"Bounce\""},
      {"controller with a transition to nowhere",
       [](const fs::path& src) {
         WriteText(src / "A/Hero.controller", R"({"format": "harl-controller", "version": 1, "layers": [
           {"states": [{"name": "Idle", "clip": "idle"}], "transitions": [{"from": "Idle", "to": "Run"}]}]})");
       },
       "has no state \"Run\""},
      {"unknown dependency",
       [](const fs::path& src) {
         WriteText(src / "A/x.txt", "x");
         WriteText(src / "A/.bundledeps", "B/Missing\n");
       },
       "'B/Missing' is not a resource path"},
      {"dependency cycle",
       [](const fs::path& src) {
         WriteText(src / "A/x.txt", "x");
         WriteText(src / "B/y.txt", "y");
         // Each folder's file names a resource of the other folder, so a.abd and b.abd need each
         // other and no load order exists.
         WriteText(src / "A/.bundledeps", "B/y\n");
         WriteText(src / "B/.bundledeps", "A/x\n");
       },
       "cycle: a.abd -> b.abd -> a.abd"},
      {"names equal but for case",
       [](const fs::path& src) {
         // Both files map to the bundle a.abd, where asset names are compared without regard to
         // case. The case needs a file system that tells A/x.txt from a/X.txt; elsewhere the
         // second write would replace the first.
         WriteText(src / "A/x.txt", "x");
         WriteText(src / "a/X.txt", "X");
       },
       "already holds an asset named"},
      {"not a wav", [](const fs::path& src) { WriteText(src / "A/s.wav", "RIFF"); },
       "s.wav: is not a RIFF/WAVE file"},
      {"UI template with a component it does not take",
       [](const fs::path& src) {
         WriteText(src / "UI/Login.ui",
                   R"({"children": [{"name": "Box", "components": [{"type": "Light"}]}]})");
       },
       "Login.ui: 'Box' has the component 'Light'"},
      {"UI template with a rectangle of three numbers",
       [](const fs::path& src) { WriteText(src / "UI/Login.ui", R"({"rect": {"pivot": [0, 1, 2]}})"); },
       "'pivot' of 'Login' must be [x, y]"},
  };
  for (const auto& c : cases) {
    BuiltFolder bad;
    c.write(bad.src);
    try {
      Build(bad, false);
      // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still
      // run.
      ADD_FAILURE() << c.name << ": built";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.name << ": " << error.what();
    }
    // A refused build must not even create the output folder, so the sources have to be checked
    // before the first write.
    EXPECT_FALSE(fs::exists(bad.out)) << c.name << ": wrote output";
  }
}

TEST_F(BundleBuilderTest, InspectAndMd5ListShowWhatWasBuilt) {
  WriteStandardSources(folder.src);
  Build(folder);
  std::ostringstream icons;
  // No offset is passed, although this file starts with leading bytes, so the inspector has to
  // find the start of the data itself.
  HarlPack::InspectBundle(folder.PathOf("ui.icons.abd"), std::nullopt, icons);
  EXPECT_NE(icons.str().find("Icons.png  Texture2D"), std::string::npos) << icons.str();
  // The rectangle prints as the .sprites file gives it, with y counted from the top; the loaded
  // sprite reports (2, 1, 2, 1) instead.
  EXPECT_NE(icons.str().find("Shield  Sprite  rect 2 0 2 1  pivot 0 1"), std::string::npos) << icons.str();

  std::ostringstream manifest;
  HarlPack::InspectBundle(folder.result.manifestPath, std::nullopt, manifest);
  EXPECT_NE(manifest.str().find("0 leading bytes"), std::string::npos);
  EXPECT_NE(manifest.str().find(Utility::abNameEncrypt("model.battle.abd") + "  hash "), std::string::npos);

  std::ostringstream list;
  HarlPack::PrintChecksumList(folder.result.checksumListPath, list);
  const auto* scripts = folder.Find("scripts.abd");
  EXPECT_NE(list.str().find(scripts->name + "  " + scripts->md5 + "  " + std::to_string(scripts->fileSize)),
            std::string::npos);
  EXPECT_NE(list.str().find(std::to_string(folder.result.bundles.size()) + " bundles"), std::string::npos);
}

}  // namespace
}  // namespace AssetTests
