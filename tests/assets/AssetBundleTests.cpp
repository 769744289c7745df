// Loading every asset type from bundles built by the real builder, synchronously and asynchronously.
#include "engine/assets/AssetBundle.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>

#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "assets/Utility.h"
#include "engine/GameObject.h"
#include "engine/MainThreadWake.h"
#include "engine/Scene.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BackgroundWorker.h"
#include "engine/assets/BehaviourTreeAsset.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/ComponentTypes.h"
#include "engine/assets/Font.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "support/EngineFixture.h"
#include "support/Wait.h"

namespace AssetTests {
namespace {

using namespace Engine;
using HarlGame::AssetBundles::Utility;

// A component that records its stored properties and what it saw of its tree when it woke.
class Probe final : public Behaviour {
 public:
  // Takes the list by value and moves it, so each probe owns its properties independently of the
  // template or factory that supplied them.
  explicit Probe(AssetPayloads::PropertyList properties) : m_properties(std::move(properties)) {}
  // Counts from the root rather than from this object, so a probe on a child reports the same
  // number as one on the root. If an object woke before its siblings were attached, the number
  // would be too small.
  void OnAwake() override {
    const Transform* root = GetTransform()->GetRoot();
    treeSizeAtAwake = CountTree(root);
    ++awakeCalls;
  }
  // Returns the first match in list order. A missing key and a key stored with an empty value both
  // give an empty string, so compare against non-empty values.
  std::string Property(const std::string& key) const {
    for (const auto& [k, v] : m_properties) {
      if (k == key) return v;
    }
    return {};
  }
  int treeSizeAtAwake = 0;
  int awakeCalls = 0;

 private:
  // Counts the given transform itself plus all its descendants: a leaf gives 1, and a root with
  // two leaf children gives 1 + 1 + 1 = 3. The pointer must not be null.
  static int CountTree(const Transform* t) {
    int count = 1;
    for (const Transform* child : t->Children()) count += CountTree(child);
    return count;
  }
  AssetPayloads::PropertyList m_properties;
};

// The worker thread does the work; the test only polls.
template <class Request>
bool WaitDone(const Request& request) {
  // Works for anything that is dereferenced with an arrow and has IsDone(). The result is false if
  // the wait gives up first, which is why callers wrap it in ASSERT_TRUE before they read the
  // request.
  return TestSupport::WaitFor([&] { return request->IsDone(); });
}

// Every test gets its own freshly built folder and the "Probe" component type. The bundles are
// opened by the tests themselves, so the order of opening within a test is visible there.
class AssetBundleTest : public TestSupport::EngineTest {
 protected:
  // The sources have to be on disk before Build runs, since the bundles are made from them.
  AssetBundleTest() {
    WriteStandardSources(folder.src);
    Build(folder);
    // The factory ties the name stored in a template to the C++ type and hands the stored
    // properties to the constructor. A template can only produce a Probe while this registration
    // stands.
    ComponentTypes::Register("Probe", [](GameObject& object, const AssetPayloads::PropertyList& properties) {
      return object.AddComponent<Probe>(properties);
    });
  }
  // The registry is reached through static functions and is not part of the fixture, so the entry
  // is taken out again here.
  ~AssetBundleTest() override { ComponentTypes::Unregister("Probe"); }

  // Both the file name and the offset passed to the loader come from the encrypted name. Computing
  // the leading byte count from the plain name would point the loader at a different place in the
  // file.
  AssetBundle* Open(const std::string& plainName) {
    const std::string name = Utility::abNameEncrypt(plainName);
    return AssetBundle::LoadFromFile((folder.out / name).string(),
                                     static_cast<std::uint64_t>(Utility::LeadingByteCount(name)));
  }

  BuiltFolder folder;
};

TEST_F(AssetBundleTest, TextAssetsAreFoundWithOrWithoutExtensionIgnoringCase) {
  AssetBundle* scripts = Open("scripts.abd");
  ASSERT_NE(scripts, nullptr);
  auto* text = scripts->LoadAsset<TextAsset>("scripts");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "packed script archive bytes");
  EXPECT_EQ(text->GetName(), "scripts");
  EXPECT_EQ(scripts->LoadAsset<TextAsset>("scripts.bytes"), text);  // the same object again
  EXPECT_EQ(scripts->LoadAsset<TextAsset>("SCRIPTS.BYTES"), text);
  EXPECT_EQ(scripts->LoadAsset("missing"), nullptr);
  // The name exists but belongs to a text asset: the type is part of the lookup, and a mismatch
  // gives null instead of an object of another type.
  EXPECT_EQ(scripts->LoadAsset("scripts", AssetType::Texture2D), nullptr);

  AssetBundle* tables = Open("tables.abd");
  ASSERT_NE(tables, nullptr);
  // Two assets share the name "Items". Without an extension the earlier table entry wins, while
  // "Items.txt" below picks the other one.
  EXPECT_EQ(tables->LoadAsset<TextAsset>("Items")->text(), R"({"sword": 3})");  // first in table order
  EXPECT_EQ(tables->LoadAsset<TextAsset>("Items.txt")->text(), "sword=3");
  EXPECT_TRUE(tables->Contains("items"));
  EXPECT_EQ(tables->LoadAllAssets(AssetType::TextAsset).size(), 2u);
}

TEST_F(AssetBundleTest, TexturesHoldTheirPixelsAndSheetsTheirSprites) {
  AssetBundle* icons = Open("ui.icons.abd");
  ASSERT_NE(icons, nullptr);
  auto* texture = icons->LoadAsset<Texture2D>("Icons");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 4);
  EXPECT_EQ(texture->height(), 2);
  // Column 3 is the last of the four columns, so this also catches an image that is mirrored or
  // stored upside down.
  EXPECT_EQ(texture->GetPixel(3, 0), (Color32{180, 100, 7, 255}));  // row 0 is the image's bottom row

  // Asking for sprites leaves out the texture. The order matters here: index 0 is Sword and index
  // 1 is Shield.
  const auto sprites = icons->LoadAssetWithSubAssets("Icons", AssetType::Sprite);
  ASSERT_EQ(sprites.size(), 2u);
  auto* shield = dynamic_cast<Sprite*>(sprites[1]);
  ASSERT_NE(shield, nullptr);
  EXPECT_EQ(shield->GetName(), "Shield");
  EXPECT_EQ(shield->rect(), (Rect{2, 1, 2, 1}));  // the sheet's top row, counted from the bottom
  EXPECT_EQ(shield->pivot(), glm::vec2(0, 1));
  EXPECT_EQ(shield->border(), glm::vec4(1, 0, 0, 1));  // 9-slice borders: left, bottom, right, top
  EXPECT_EQ(dynamic_cast<Sprite*>(sprites[0])->border(), glm::vec4(0.0f));
  // Pointer equality: the sprite refers to the texture already loaded above and not to a second
  // copy of it.
  EXPECT_EQ(shield->texture(), texture);
  EXPECT_EQ(icons->LoadAsset<Sprite>("Icons")->GetName(), "Sword");  // the first sprite
  EXPECT_EQ(icons->LoadAssetWithSubAssets("Icons").size(), 3u);      // the texture and both sprites

  // A plain image is a sheet of one sprite named after the file.
  AssetBundle* common = Open("ui.common.abd");
  auto* button = common->LoadAsset<Sprite>("Button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->rect(), (Rect{0, 0, 2, 2}));
  // Such a low alpha is deliberate: multiplying the colour by 4/255 would round 1, 2 and 3 to
  // zero, so the match shows that the channels are stored unmultiplied.
  EXPECT_EQ(button->texture()->GetPixel(1, 0), (Color32{1, 2, 3, 4}));
}

TEST_F(AssetBundleTest, AudioShaderMaterialTreeAndFontAreUsable) {
  auto* clip = Open("audio.abd")->LoadAsset<AudioClip>("Click");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 8000);
  // Samples are counted per channel, so the clip holds 3 x 2 = 6 values and lasts 3/8000 of a
  // second.
  EXPECT_EQ(clip->samples(), 3);
  EXPECT_FLOAT_EQ(clip->length(), 3.0f / 8000.0f);
  // Four floats are two stereo frames. Read from offset 1 they cover frames 1 and 2, the last
  // ones; from offset 2 the read would need a frame 3, so GetData refuses.
  std::vector<float> data(4);
  ASSERT_TRUE(clip->GetData(data, 1));
  // Values are 16-bit samples divided by 32768, so -16384 becomes -0.5 and the largest sample,
  // 32767, stays just below 1.
  EXPECT_EQ(data, (std::vector<float>{-0.5f, 32767.0f / 32768.0f, 100.0f / 32768.0f, -100.0f / 32768.0f}));
  EXPECT_FALSE(clip->GetData(data, 2));  // past the end

  auto* material = Open("shared.materials.abd")->LoadAsset<Material>("Stone");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shaderName(), "Custom/Stone");
  EXPECT_FLOAT_EQ(material->GetFloat("_Gloss"), 0.25f);
  EXPECT_EQ(material->GetColor("_Color"), (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(material->GetVector("_Wind"), glm::vec4(1, 2, 3, 4));
  EXPECT_EQ(material->GetTexturePath("_MainTex"), "Textures/Stone");
  // This has to run before the shader bundle is opened below, because it checks the unresolved
  // state.
  EXPECT_EQ(material->shader(), nullptr);  // until a shader of that name is loaded
  material->SetFloat("_Gloss", 0.75f);
  EXPECT_FLOAT_EQ(material->GetFloat("_Gloss"), 0.75f);

  auto* shader = Open("shared.shaders.abd")->LoadAsset<Shader>("Stone");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->source(), "Shader \"Custom/Stone\" { }");
  // The lookup uses the asset's name, "Stone", although the source text declares "Custom/Stone".
  EXPECT_EQ(Shader::Find("Stone"), shader);

  auto* tree = Open("ai.abd")->LoadAsset<BehaviourTreeAsset>("Patrol");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->root().type, "Sequence");
  ASSERT_EQ(tree->root().children.size(), 2u);
  EXPECT_EQ(tree->root().children[0].properties,
            (AssetPayloads::PropertyList{{"luaScriptName", "ai.patrol"}}));
  EXPECT_EQ(tree->root().children[1].properties, (AssetPayloads::PropertyList{{"seconds", "2"}}));
  // The arguments are spelled with exact types so that the comparison covers the stored type as
  // well as the value.
  EXPECT_EQ(tree->GetVariable("hp"), AssetPayloads::SharedValue(std::int32_t{3}));
  EXPECT_EQ(tree->GetVariable("speed"), AssetPayloads::SharedValue(1.5f));
  EXPECT_EQ(tree->GetVariable("target"), AssetPayloads::SharedValue(std::string("base")));
  EXPECT_EQ(tree->GetVariable("home"), AssetPayloads::SharedValue(glm::vec3(1, 2, 3)));
  EXPECT_FALSE(tree->GetVariable("missing"));

  // The skip ends the whole test, so checks that need no font belong above this line.
  if (!fs::exists(kSystemFont)) GTEST_SKIP() << "no system font to build a font bundle from";
  auto* font = Open("fonts.abd")->LoadAsset<Font>("Main");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->HasCharacter(U'A'));
  // The font metrics are checked with bounds instead of exact numbers, which would tie the test to
  // one font file.
  EXPECT_GT(font->GetVerticalMetrics(32).LineHeight(), 30.0f);
  const auto glyph = font->RenderCharacter(U'A', 32);
  ASSERT_TRUE(glyph);
  EXPECT_GT(glyph->width, 10);
  EXPECT_EQ(glyph->coverage.size(), static_cast<std::size_t>(glyph->width * glyph->height));
  EXPECT_GT(*std::max_element(glyph->coverage.begin(), glyph->coverage.end()), 200);
  // Holds only for a proportional font; in a monospaced one both advances would be equal.
  EXPECT_GT(font->GetCharacterInfo(U'W', 32)->advance, font->GetCharacterInfo(U'i', 32)->advance);
}

TEST_F(AssetBundleTest, TemplatesInstantiateWholeTreesThatWakeComplete) {
  auto* panel = Open("ui.loginpanel.abd")->LoadAsset<GameObjectTemplate>("LoginPanel");
  ASSERT_NE(panel, nullptr);
  GameObject* object = panel->Instantiate();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetName(), "LoginPanel");
  EXPECT_EQ(object->GetLayer(), 5);
  EXPECT_EQ(object->GetTransform()->localPosition, glm::vec3(1, 2, 3));
  EXPECT_EQ(object->GetTransform()->GetParent(), nullptr);
  EXPECT_EQ(object->GetScene(), SceneManager::GetActiveScene());
  ASSERT_EQ(object->GetTransform()->ChildCount(), 2);
  GameObject* title = object->GetTransform()->GetChild(0)->GetGameObject();
  EXPECT_EQ(title->GetName(), "Title");
  const glm::quat quarterTurn(glm::radians(glm::vec3(0, 90, 0)));
  // A quaternion and its negation describe the same rotation, so the dot product may be 1 or -1.
  // Taking the absolute value accepts both.
  EXPECT_NEAR(std::abs(glm::dot(title->GetTransform()->localRotation, quarterTurn)), 1.0f, 1e-6f);
  // The inactive child is still part of the tree and is included in the count of 3 that the probes
  // report below.
  EXPECT_FALSE(object->GetTransform()->GetChild(1)->GetGameObject()->ActiveSelf());

  auto* probe = object->GetComponent<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Property("label"), "login");
  EXPECT_EQ(probe->Property("count"), "3");
  EXPECT_EQ(probe->awakeCalls, 1);
  EXPECT_EQ(probe->treeSizeAtAwake, 3);  // woke with the whole tree in place
  // The child's probe sees the same 3 objects as the root's, so no object woke while the tree was
  // still being put together.
  EXPECT_EQ(title->GetComponent<Probe>()->treeSizeAtAwake, 3);
  // No helper object of this name may remain findable once instantiation has finished.
  EXPECT_EQ(GameObject::Find("__instantiate"), nullptr);

  // Under a parent, and again: every instance is new.
  GameObject* parent = GameObject::Create("Parent");
  GameObject* second = panel->Instantiate(parent->GetTransform());
  EXPECT_NE(second, object);
  EXPECT_EQ(second->GetTransform()->GetParent(), parent->GetTransform());
  // The template's local scale is kept as stored when the instance goes under a parent.
  EXPECT_EQ(second->GetTransform()->localScale, glm::vec3(2, 2, 2));

  // An unregistered component type is skipped with a warning.
  console.Clear();
  auto* unit = Open("model.battle.abd")->LoadAsset<GameObjectTemplate>("Unit02");
  ASSERT_NE(unit, nullptr);
  GameObject* unitObject = unit->Instantiate();
  EXPECT_EQ(unitObject->Components().size(), 1u);  // the transform only
  EXPECT_TRUE(console.Contains("names the component type 'Unknown', which is not registered"));
}

TEST_F(AssetBundleTest, ScenesLoadSingleOrAdditiveWhileTheirBundleIsOpen) {
  AssetBundle* scenes = Open("scenes.abd");
  ASSERT_NE(scenes, nullptr);
  EXPECT_TRUE(scenes->isStreamedSceneAssetBundle());
  EXPECT_EQ(scenes->GetAllScenePaths(), std::vector<std::string>{"Battle"});
  EXPECT_TRUE(scenes->GetAllAssetNames().empty());
  // Scenes are not assets: the bundle lists them by path only, and a load by asset name finds
  // nothing.
  EXPECT_EQ(scenes->LoadAsset("Battle"), nullptr);

  // Gives the additive load something to be added to, hence two loaded scenes below. The later
  // single load replaces it and leaves one.
  SceneManager::CreateScene("Boot");
  // The scene manager is given only a name. It can resolve it because the open bundle has
  // registered a builder for "Battle", which is gone after Unload below.
  Scene* battle = SceneManager::LoadScene("Battle", LoadSceneMode::Additive);
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(SceneManager::LoadedScenes().size(), 2u);
  ASSERT_EQ(battle->RootCount(), 2);
  EXPECT_EQ(battle->RootObjects()[1]->GetTransform()->GetChild(0)->GetGameObject()->GetName(), "Sun");
  EXPECT_NE(GameObject::Find("Sky/Sun"), nullptr);

  // With the additive copy removed, the "Ground" found at the end can only come from the single
  // load.
  ASSERT_TRUE(SceneManager::UnloadScene(battle));
  EXPECT_EQ(GameObject::Find("Ground"), nullptr);
  Scene* single = SceneManager::LoadScene("Battle", LoadSceneMode::Single);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(SceneManager::LoadedScenes().size(), 1u);

  scenes->Unload(false);
  EXPECT_FALSE(SceneManager::HasSceneBuilder("Battle"));
  EXPECT_NE(GameObject::Find("Ground"), nullptr);  // a loaded scene stays
}

TEST_F(AssetBundleTest, AsynchronousOpenAndLoads) {
  const std::string name = Utility::abNameEncrypt("ui.icons.abd");
  // Drops any wake left from earlier work, so that the check below can only be satisfied by this
  // open.
  MainThreadWake::Clear();
  auto open = AssetBundle::LoadFromFileAsync((folder.out / name).string(),
                                             static_cast<std::uint64_t>(Utility::LeadingByteCount(name)));
  EXPECT_TRUE(open->IsDone()) << "a small table in memory is read in the call";
  // The deadline is the present moment, so the call does not really wait: it is true only if a
  // wake is already pending.
  EXPECT_TRUE(MainThreadWake::WaitUntil(std::chrono::steady_clock::now()))
      << "the frame loop is told, as after a worker's job, so that it takes the open between frames";
  ASSERT_TRUE(WaitDone(open));
  EXPECT_EQ(open->progress(), 1.0f);
  AssetBundle* icons = open->assetBundle();
  ASSERT_NE(icons, nullptr);
  // Taking the bundle is repeatable: a second call returns the same pointer and does not open the
  // file again.
  EXPECT_EQ(open->assetBundle(), icons);

  // The three requests are issued before any is waited for, so they overlap and all need the same
  // texture. The checks below make sure that they end up sharing one object.
  auto sprites = icons->LoadAssetWithSubAssetsAsync("Icons", AssetType::Sprite);
  auto texture = icons->LoadAssetAsync("Icons.png", AssetType::Texture2D);
  auto everything = icons->LoadAllAssetsAsync();
  ASSERT_TRUE(WaitDone(sprites));
  ASSERT_TRUE(WaitDone(texture));
  ASSERT_TRUE(WaitDone(everything));
  ASSERT_EQ(sprites->allAssets().size(), 2u);
  EXPECT_EQ(sprites->asset()->GetName(), "Sword");
  auto* loadedTexture = dynamic_cast<Texture2D*>(texture->asset());
  ASSERT_NE(loadedTexture, nullptr);
  EXPECT_EQ(dynamic_cast<Sprite*>(sprites->asset())->texture(), loadedTexture);  // one texture for all
  // One texture and two sprites.
  EXPECT_EQ(everything->allAssets().size(), 3u);
  EXPECT_EQ(icons->LoadAsset<Texture2D>("Icons"), loadedTexture);

  // A load that needs no decoding on the worker (a text asset) is complete when it is returned.
  AssetBundle* scripts = Open("scripts.abd");
  ASSERT_NE(scripts, nullptr);
  auto text = scripts->LoadAssetAsync("scripts", AssetType::TextAsset);
  // Checked without waiting first; a wait would hide a load that had been sent to the worker.
  EXPECT_TRUE(text->IsDone());
  ASSERT_NE(text->asset(), nullptr);
  EXPECT_EQ(static_cast<TextAsset*>(text->asset())->text(), "packed script archive bytes");

  // A missing asset completes empty, without an error.
  console.Clear();
  auto missing = icons->LoadAssetAsync("Nothing");
  ASSERT_TRUE(WaitDone(missing));
  EXPECT_EQ(missing->asset(), nullptr);
  EXPECT_TRUE(console.Texts(LogType::Error).empty());

  // A bundle closed while a load is in flight gives an empty result.
  auto late = icons->LoadAssetAsync("Icons", AssetType::Texture2D);
  // Called straight after the request, with no wait between. The request must still finish, as
  // code polling it would otherwise hang. The bundle and its assets are not used after this line.
  icons->Unload(true);
  ASSERT_TRUE(WaitDone(late));
  EXPECT_EQ(late->asset(), nullptr);

  // A failed asynchronous open reports when it is taken.
  auto broken = AssetBundle::LoadFromFileAsync((folder.out / name).string(), 0);
  ASSERT_TRUE(WaitDone(broken));
  // The bundle is asked for before the console is examined, because taking the result is what
  // reports the error. Offset 0 makes the loader read the leading bytes where it expects the
  // magic.
  EXPECT_EQ(broken->assetBundle(), nullptr);
  EXPECT_TRUE(
      console.Contains("Failed to open the bundle '" + (folder.out / name).string() + "': wrong magic"));
}

// Holds the background worker until destroyed, so that jobs posted meanwhile wait.
class WorkerHold {
 public:
  WorkerHold() {
    // The job captures a shared future, which can be copied along with the job and keeps the
    // shared state alive by itself. It therefore never touches the WorkerHold, which may be gone
    // by the time the job returns.
    BackgroundWorker::Post([released = m_release.get_future().share()] { released.wait(); });
  }
  // Releasing in the destructor frees the worker on every way out of the scope, including an early
  // return from a failed assertion.
  ~WorkerHold() { m_release.set_value(); }

 private:
  std::promise<void> m_release;
};

// Drops a file's pages from the system's cache; false where the file system keeps files in memory.
bool DropFromCache(const fs::path& file) {
  struct statfs system {};
  // Files on tmpfs and ramfs live in the page cache and have no storage behind them to be read
  // back from, so their pages cannot be dropped. A failed statfs is treated the same way, and the
  // caller skips the cold case.
  if (::statfs(file.c_str(), &system) != 0 || system.f_type == TMPFS_MAGIC || system.f_type == RAMFS_MAGIC)
    return false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::fdatasync(fd);  // dirty pages would stay
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  return true;
}

// "Text042.txt" and the bytes "text 42".
BundleFormat::AssetSource NumberedText(int index) {
  char name[32];
  char text[32];
  std::snprintf(name, sizeof name, "Text%03d.txt", index);
  // The length returned by snprintf leaves out the terminating zero, so the asset holds exactly
  // the visible characters: "text 42" is 7 bytes.
  const int length = std::snprintf(text, sizeof text, "text %d", index);
  return {name, AssetType::TextAsset, std::vector<std::uint8_t>(text, text + length), {}};
}

TEST_F(AssetBundleTest, TablesDearerThanAHandOverAreReadOnTheWorker) {
  std::vector<BundleFormat::AssetSource> many;
  for (int i = 0; i < 200; ++i) many.push_back(NumberedText(i));  // a table of more than 4 KiB
  const fs::path large = folder.out / "large-table";
  WriteBytes(large, BundleFormat::WriteBundle(many));
  const fs::path cold = folder.out / "not-in-memory";
  // A single entry keeps this table small, so its size is no reason to use the worker; only the
  // dropped pages are. Number 199 is used so that both files answer to the same name below.
  WriteBytes(cold, BundleFormat::WriteBundle({NumberedText(199)}));
  // Has to come after the write and before anything reads the file, since a read would bring the
  // pages back into memory.
  const bool dropped = DropFromCache(cold);

  for (const fs::path& file : {large, cold}) {
    SCOPED_TRACE(file.filename().string());
    if (file == cold && !dropped) {
      GTEST_LOG_(INFO) << "this file system keeps files in memory: no table waits for storage";
      continue;
    }
    // Declared outside the block so that the request outlives the hold and can be waited for once
    // the worker is free.
    std::shared_ptr<AssetBundleCreateRequest> open;
    {
      // The hold must be in place before the open is requested. With the worker blocked, a request
      // that depends on it cannot finish, so the checks in this block do not depend on timing.
      WorkerHold hold;
      // These files are the writer's bytes with nothing in front, so no offset is passed, unlike
      // in Open.
      open = AssetBundle::LoadFromFileAsync(file.string());
      EXPECT_FALSE(open->IsDone());
      EXPECT_EQ(open->progress(), 0.0f);
      // Asking too early gives null and does no harm: the same request delivers the bundle after
      // the wait.
      EXPECT_EQ(open->assetBundle(), nullptr);
    }
    ASSERT_TRUE(WaitDone(open));
    AssetBundle* bundle = open->assetBundle();
    ASSERT_NE(bundle, nullptr);
    auto load = bundle->LoadAssetAsync("Text199", AssetType::TextAsset);
    ASSERT_TRUE(load->IsDone());
    EXPECT_EQ(static_cast<TextAsset*>(load->asset())->text(), "text 199");
    // Closes this bundle before the next file, which also contains a "Text199", is opened.
    bundle->Unload(true);
  }
}

}  // namespace
}  // namespace AssetTests
