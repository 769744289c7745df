// Bad bundle files open as no bundle with a clear console error; damaged assets load as null.
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/Texture2D.h"
#include "support/EngineFixture.h"

namespace AssetTests {
namespace {

using namespace Engine;
using Bytes = std::vector<std::uint8_t>;

// Overwrites width bytes at a fixed position, low byte first, without changing the size of the
// array, so at + width must lie inside it. Put(b, 12, 2, 4) writes 2, 0, 0, 0 over the asset
// count.
void Put(Bytes& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One text asset "a.txt" holding "hello": the table entry starts at byte 32 (name length), its type is at 39,
// offset at 40, size at 48, sub-asset count at 56; the data section starts at 60.
Bytes OneTextAsset() {
  // The entry takes 2 + 5 + 1 + 8 + 8 + 4 = 28 bytes after the 32-byte header, and with 5 data
  // bytes the file has 65. The damage below relies on these numbers, so a name or text of another
  // length would move its positions.
  return BundleFormat::WriteBundle({{"a.txt", AssetType::TextAsset, {'h', 'e', 'l', 'l', 'o'}, {}}});
}

class BundleReaderTest : public TestSupport::EngineTest {
 protected:
  std::string Write(const Bytes& bytes, const std::string& name = "bundle") {
    const fs::path file = dir.Path() / name;
    WriteBytes(file, bytes);
    return file.string();
  }
  TempDir dir;
};

// Shows that the undamaged bytes open, so the refusals in the next test come from the damage
// alone.
TEST_F(BundleReaderTest, TheReferenceBundleOpens) {
  auto* bundle = AssetBundle::LoadFromFile(Write(OneTextAsset()));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"a.txt"});
}

TEST_F(BundleReaderTest, BadFilesOpenAsNoBundleWithTheReason) {
  // Each damage has to get past the checks that come before the one it aims at. The entry cut by
  // the table size, for example, shrinks the table from 28 to 20 bytes and grows the data from 5
  // to 13, so the sum stays 33 and still fits the file size.
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  } cases[] = {
      {"too small", [](Bytes& b) { b.resize(20); }, "file too small for a bundle header (20 bytes)"},
      {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, "wrong magic"},
      {"newer version", [](Bytes& b) { Put(b, 8, 2, 4); }, "unsupported bundle version 2"},
      {"table longer than the file", [](Bytes& b) { Put(b, 16, 1000, 8); },
       "table of contents is truncated (1000 bytes"},
      {"data cut short", [](Bytes& b) { b.pop_back(); },
       "size mismatch: the header declares 5 data bytes, the file holds 4"},
      {"bytes after the data", [](Bytes& b) { b.push_back(0); }, "size mismatch"},
      {"entry cut by the table size", [](Bytes& b) { Put(b, 16, 20, 8), Put(b, 24, 13, 8); },
       "table of contents is truncated at asset 1 of 1"},
      {"more assets than the table holds", [](Bytes& b) { Put(b, 12, 2, 4); },
       "table of contents is truncated at asset 2 of 2"},
      {"asset outside the data", [](Bytes& b) { Put(b, 40, 3, 8); },
       "asset 'a.txt' (offset 3, size 5) lies outside"},
      {"huge offset", [](Bytes& b) { Put(b, 40, ~0ull, 8); },
       "asset 'a.txt' (offset 18446744073709551615, size 5) lies outside"},
      {"unknown type", [](Bytes& b) { b[39] = 99; }, "asset 'a.txt' has an unknown type code 99"},
      {"empty name",
       [](Bytes& b) {
         // Removes the five name bytes, sets the name length to 0 and lowers the table size from
         // 28 to 23, so the table stays well formed apart from the missing name.
         b.erase(b.begin() + 34, b.begin() + 39);
         Put(b, 32, 0, 2);
         Put(b, 16, 23, 8);
       },
       "asset 1 has an empty name"},
      {"sub-asset on a text asset",
       [](Bytes& b) {
         // A complete 20-byte entry: name length 1 in two bytes, the name, the type, then eight
         // bytes each for offset and size.
         Bytes sub = {
             1, 0, 's', static_cast<std::uint8_t>(AssetType::Sprite), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
             0, 0, 0};
         // Byte 60 is the end of the parent entry, where its sub-assets follow. The text moves
         // back by 20 bytes, but its offset counts from the start of the data section and stays 0.
         b.insert(b.begin() + 60, sub.begin(), sub.end());
         Put(b, 56, 1, 4);
         Put(b, 16, 28 + sub.size(), 8);
       },
       "sub-asset 's' of 'a.txt' has an invalid type code 3"},
  };
  for (const auto& c : cases) {
    Bytes bytes = OneTextAsset();
    c.damage(bytes);
    console.Clear();
    const std::string path = Write(bytes, c.name);
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr) << c.name;
    EXPECT_TRUE(console.Contains("Failed to open the bundle '" + path + "': " + c.reason))
        << c.name << ": " << (console.Lines().empty() ? "no error" : console.Lines().back().text);
    // The asynchronous open reads so small a table in the call, and writes the same error when taken.
    console.Clear();
    const auto request = AssetBundle::LoadFromFileAsync(path);
    EXPECT_TRUE(console.Lines().empty()) << c.name;
    EXPECT_TRUE(request->IsDone()) << c.name;
    EXPECT_EQ(request->assetBundle(), nullptr) << c.name;
    EXPECT_TRUE(console.Contains("Failed to open the bundle '" + path + "': " + c.reason)) << c.name;
  }
}

TEST_F(BundleReaderTest, DuplicateNamesAndMissingFilesAndOffsets) {
  // The writer accepts names that differ just in case; it is the reader that refuses them.
  const Bytes duplicate = BundleFormat::WriteBundle(
      {{"A.txt", AssetType::TextAsset, {1}, {}}, {"a.TXT", AssetType::TextAsset, {2}, {}}});
  EXPECT_EQ(AssetBundle::LoadFromFile(Write(duplicate)), nullptr);
  // The console is not cleared within this test, so each expected text has to belong to one
  // failure alone.
  EXPECT_TRUE(console.Contains("duplicate asset name 'a.TXT'"));

  EXPECT_EQ(AssetBundle::LoadFromFile((dir.Path() / "missing").string()), nullptr);
  EXPECT_TRUE(console.Contains("cannot open the file (No such file or directory)"));

  const std::string path = Write(OneTextAsset());
  EXPECT_EQ(AssetBundle::LoadFromFile(path, 1000), nullptr);
  EXPECT_TRUE(console.Contains("offset 1000 lies beyond the end of the file (65 bytes)"));

  // Leading bytes are skipped when the offset says so.
  Bytes led = {9, 9, 9};
  const Bytes bundle = OneTextAsset();
  led.insert(led.end(), bundle.begin(), bundle.end());
  // Positions inside a bundle count from its own start, so the same bytes open unchanged behind
  // three others.
  EXPECT_NE(AssetBundle::LoadFromFile(Write(led, "led"), 3), nullptr);
}

TEST_F(BundleReaderTest, DamagedAssetsLoadAsNullWithTheReason) {
  AssetPayloads::ObjectNode node;
  node.name = "n";
  node.children.resize(1);
  Bytes object = AssetPayloads::EncodeObject(node);
  object.resize(object.size() - 3);
  const Bytes sprite = AssetPayloads::EncodeSprite({0, 0, 3, 3, {0.5f, 0.5f}});
  // WritePng returns nothing, so a lambda makes the file first and then hands its path to
  // ReadBytes.
  const Bytes png = ReadBytes([&] {
    WritePng(dir.Path() / "two.png", 2, 2, [](int, int) { return Color32{}; });
    return dir.Path() / "two.png";
  }());
  const Bytes wide = ReadBytes([&] {
    WritePng(dir.Path() / "wide.png", AssetPayloads::kMaxTextureSize + 1, 1,
             [](int, int) { return Color32{}; });
    return dir.Path() / "wide.png";
  }());
  // The structure of this bundle is valid, so it opens; the faults sit in the payloads and show up
  // when an asset is loaded. Odd.wav declares 2 x 2 samples of 2 bytes, which is 8, but gets 3
  // samples, which is 6.
  const std::string path = Write(BundleFormat::WriteBundle({
      {"Cut.object", AssetType::GameObject, object, {}},
      {"Noise.png", AssetType::Texture2D, {1, 2, 3}, {}},
      {"Wide.png", AssetType::Texture2D, wide, {}},
      {"Sheet.png", AssetType::Texture2D, png, {{"big", AssetType::Sprite, sprite}}},
      {"Odd.wav",
       AssetType::AudioClip,
       AssetPayloads::EncodeAudio({2, 8000, 2}, std::vector<std::int16_t>(3)),
       {}},
  }));
  auto* bundle = AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  // Asking for Sheet as a Sprite reaches its sub-asset, so that message names 'big' and not the
  // sheet.
  const struct {
    const char* asset;
    AssetType type;
    const char* reason;
  } cases[] = {
      {"Cut", AssetType::GameObject,
       "'Cut.object' from the bundle '{}': object template payload is truncated"},
      {"Noise", AssetType::Texture2D,
       "'Noise.png' from the bundle '{}': texture data is not a readable PNG image"},
      {"Wide", AssetType::Texture2D,
       "'Wide.png' from the bundle '{}': texture is 8193x1 pixels (at most 8192 per side)"},
      {"Sheet", AssetType::Sprite,
       "'big' from the bundle '{}': the sprite rectangle (0, 0, 3, 3) lies outside its 2x2"},
      {"Odd", AssetType::AudioClip,
       "'Odd.wav' from the bundle '{}': audio payload declares 8 sample bytes but holds 6"},
  };
  for (const auto& c : cases) {
    console.Clear();
    EXPECT_EQ(bundle->LoadAsset(c.asset, c.type), nullptr) << c.asset;
    std::string reason = c.reason;
    // The path is known only at run time, so it takes the place of the {} that each reason must
    // contain; replace would throw without it.
    reason.replace(reason.find("{}"), 2, path);
    EXPECT_TRUE(console.Contains("Failed to load the asset " + reason)) << c.asset;
  }
  EXPECT_NE(bundle->LoadAsset<Texture2D>("Sheet"), nullptr);  // the sheet's texture itself is fine
}

}  // namespace
}  // namespace AssetTests
