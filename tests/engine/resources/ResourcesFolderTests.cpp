// Loads from a real resources folder: each kind by extension, the same asset for a second load, misses,
// and asynchronous requests finished by the next frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/AudioClip.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/resources/ResourcesFolder.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using Engine::ResourceKind;
using Engine::ResourcesFolder;

// A 2x1 PNG: a red pixel then a green one (written out byte by byte).
const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                              0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                              0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
                              0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0,
                              0xf0, 0x1f, 0x08, 0x00, 0x13, 0xf1, 0x03, 0xfd, 0x5b, 0x9a, 0x8d, 0x3b,
                              0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A mono 16-bit WAV of four samples.
std::string Wav() {
  std::string wav = "RIFF";
  auto u32 = [&](std::uint32_t v) {
    // Lowest byte first, as WAV requires, whatever the byte order of the machine: 8000 is 0x1f40
    // and is written as 40 1f 00 00.
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto u16 = [&](std::uint16_t v) {
    wav += static_cast<char>(v & 0xff);
    wav += static_cast<char>(v >> 8);
  };
  // Counts everything after this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for the
  // data chunk's header and 8 of samples, 44 in all.
  u32(36 + 8);
  wav += "WAVEfmt ";
  u32(16);
  // PCM, one channel, 8000 samples a second. The next fields follow from these: 2 bytes per sample
  // frame, so 8000 * 2 = 16000 bytes a second. Change them together.
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  wav += "data";
  u32(8);
  // Samples are signed 16-bit values, so 49152 stands for 49152 - 65536 = -16384. The four of them
  // fill the 8 bytes announced above.
  for (std::uint16_t s : {0, 16384, 0, 49152}) u16(s);
  return wav;
}

// Builds a real folder on disk for each test and points the loader at it, then removes it again.
// The files cover a text, an image, a sound and an image that cannot be decoded.
class ResourcesFolderTest : public TestSupport::EngineTest {
 protected:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folders.
  ResourcesFolderTest() : root(fs::temp_directory_path() / ("harl_res_" + std::to_string(::getpid()))) {
    fs::create_directories(root / "ui");
    Write("config/start.json", "{\"level\": 3}");
    // The length is passed explicitly because the PNG contains zero bytes, and a plain C string
    // would end at the first of them.
    Write("ui/red.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    Write("ui/click.wav", Wav());
    Write("ui/broken.png", "not an image");
    ResourcesFolder::SetRoot(root.string());
  }
  ~ResourcesFolderTest() override {
    // The loader lets go of the folder before it is deleted, so its root does not point at a
    // missing directory.
    ResourcesFolder::SetRoot({});
    fs::remove_all(root);
  }
  void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories((root / path).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before any test loads it.
    std::ofstream(root / path, std::ios::binary) << bytes;
  }
  fs::path root;
};

TEST_F(ResourcesFolderTest, LoadsEachKindByExtensionOnce) {
  // Paths are given without an extension. The cast yields null both for a failed load and for
  // another asset type, so the assertion covers the two cases before the pointer is used.
  auto* text = dynamic_cast<Engine::TextAsset*>(ResourcesFolder::Load("config/start"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "{\"level\": 3}");
  EXPECT_EQ(text->GetName(), "start");
  // Compares pointers, not contents: the second load must return the very same object.
  EXPECT_EQ(ResourcesFolder::Load("config/start"), text);

  auto* texture = dynamic_cast<Engine::Texture2D*>(ResourcesFolder::Load("ui/red", ResourceKind::Texture2D));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->height(), 1);

  auto* clip = dynamic_cast<Engine::AudioClip*>(ResourcesFolder::Load("ui/click"));
  ASSERT_NE(clip, nullptr);
  // 8 bytes of data at 2 bytes a sample make 4 samples.
  EXPECT_EQ(clip->samples(), 4);
  EXPECT_EQ(clip->frequency(), 8000);

  // The file exists, but its extension makes it a sound, so asking for a text finds no match and
  // gives null.
  EXPECT_EQ(ResourcesFolder::Load("ui/click", ResourceKind::TextAsset), nullptr);  // wrong kind
  EXPECT_EQ(ResourcesFolder::Load("ui/missing"), nullptr);
  EXPECT_EQ(ResourcesFolder::Load("ui/broken"), nullptr);
  EXPECT_TRUE(console.Contains("nothing at 'ui/missing'"));
  EXPECT_TRUE(console.Contains("cannot decode"));

  // After this the text pointer must not be used. The check asks only for a non-null result, since
  // a new object could by chance get the old address.
  Engine::Object::DestroyImmediate(text);
  EXPECT_NE(ResourcesFolder::Load("config/start"), nullptr);  // a destroyed asset is loaded anew
}

// Both requests stay unfinished until a frame runs, even though one of them can never succeed.
TEST_F(ResourcesFolderTest, AsyncRequestsFinishInTheNextFrame) {
  auto request = ResourcesFolder::LoadAsync("config/start");
  auto missing = ResourcesFolder::LoadAsync("nowhere");
  EXPECT_FALSE(request->isDone());
  EXPECT_EQ(request->progress(), 0.0f);
  Frame();
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->progress(), 1.0f);
  EXPECT_EQ(request->asset(), ResourcesFolder::Load("config/start"));
  // A failed request is done as well, with a null asset, so waiting code must test the asset and
  // not rely on isDone alone.
  EXPECT_TRUE(missing->isDone());
  EXPECT_EQ(missing->asset(), nullptr);
}

}  // namespace
