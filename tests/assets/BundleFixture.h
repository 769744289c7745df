/*
 * Supplies the asset tests with source files on disk and with bundles built from them. A test
 * creates a BuiltFolder, fills its src folder with the write helpers or WriteStandardSources, and
 * then calls Build, which puts the bundles into out and keeps the builder's result in the same
 * object. Find and PathOf read that result, so they have nothing to find before Build has run.
 */
#pragma once
// A small source asset folder written into a fresh temporary folder, and its build through the real bundle
// builder. Each test gets its own folders; they are removed afterwards.
#include <stb/stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BundleBuilder.h"
#include "engine/assets/Texture2D.h"

namespace AssetTests {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    m_path =
        fs::temp_directory_path() / ("harl-assets-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(m_path);
  }
  ~TempDir() {
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the program. The folder then stays behind.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  // A copy would delete the same folder a second time, or while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return m_path; }

 private:
  fs::path m_path;
};

inline void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // Binary mode keeps line ends as given. The temporary stream closes at the end of the statement,
  // so the file can be read back as soon as the function returns.
  std::ofstream(file, std::ios::binary) << text;
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reading through the stream buffer takes white space along with the rest. A file that cannot be
  // opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A PNG whose pixel (x, y) is color(x, y).
inline void WritePng(const fs::path& file, int width, int height,
                     const std::function<Engine::Color32(int, int)>& color) {
  fs::create_directories(file.parent_path());
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Engine::Color32 c = color(x, y);
      pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
    }
  }
  // stbi_write_png returns 0 on failure. ASSERT_NE leaves just this function, which therefore has
  // to return void; the calling test goes on.
  ASSERT_NE(stbi_write_png(file.string().c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

// A 16-bit PCM WAV file.
inline void WriteWav(const fs::path& file, int channels, int rate, const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> wav;
  auto text = [&](const char* t) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(t[i]));
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    wav.push_back(static_cast<std::uint8_t>(v));
    wav.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
  text("RIFF");
  // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the
  // data header, and the samples. Six samples give 36 + 12 = 48.
  u32(36 + dataSize);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  // Bytes per second: 8000 frames of 2 channels at 2 bytes make 32000. The block size below is one
  // frame, here 4 bytes.
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  text("data");
  u32(dataSize);
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  WriteBytes(file, wav);
}

inline const fs::path kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The standard source folder: one asset of every type, a sprite sheet, two assets sharing a bundle, a
// separate-bundle folder, and a dependency chain Model/Battle -> Shared/Materials -> Shared/Shaders.
inline void WriteStandardSources(const fs::path& src) {
  WriteText(src / "scripts.bytes", "packed script archive bytes");
  WriteText(src / "Tables/Items.json", R"({"sword": 3})");
  WriteText(src / "Tables/Items.txt", "sword=3");
  // Red follows x and green follows y, so each of the eight pixels has its own colour; the largest
  // values, 180 and 100, fit into a byte.
  WritePng(src / "UI/Icons.png", 4, 2, [](int x, int y) {
    return Engine::Color32{static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 100), 7, 255};
  });
  WriteText(src / "UI/Icons.sprites",
            R"({"sprites": [{"name": "Sword", "rect": [0, 0, 2, 2]},
                            {"name": "Shield", "rect": [2, 0, 2, 1], "pivot": [0, 1], "border": [1, 0, 0, 1]}]})");
  WritePng(src / "UI/Common/Button.png", 2, 2, [](int, int) { return Engine::Color32{1, 2, 3, 4}; });
  WriteText(src / "UI/LoginPanel.object", R"({
    "layer": 5, "position": [1, 2, 3], "scale": [2, 2, 2],
    "components": [{"type": "Probe", "properties": {"label": "login", "count": 3}}],
    "children": [{"name": "Title", "euler": [0, 90, 0],
                  "components": [{"type": "Probe", "properties": {"label": "title"}}]},
                 {"name": "Hidden", "active": false}]})");
  WriteText(src / "Model/Battle/Unit01.object", R"({"children": [{"name": "Body"}]})");
  WriteText(src / "Model/Battle/Unit02.object", R"({"components": [{"type": "Unknown"}]})");
  // The line starting with # is a comment; the other names a resource path without its extension.
  WriteText(src / "Model/Battle/.bundledeps", "# materials first\nShared/Materials/Stone\n");
  WriteText(src / "Shared/Materials/Stone.mat", R"({"shader": "Custom/Stone",
    "floats": {"_Gloss": 0.25}, "colors": {"_Color": [1, 0.5, 0, 1]},
    "vectors": {"_Wind": [1, 2, 3, 4]}, "textures": {"_MainTex": "Textures/Stone"}})");
  WriteText(src / "Shared/Materials/.bundledeps", "Shared/Shaders/Stone\n");
  WriteText(src / "Shared/Shaders/Stone.shader", "Shader \"Custom/Stone\" { }");
  WriteWav(src / "Audio/Click.wav", 2, 8000, {0, 16384, -16384, 32767, 100, -100});
  WriteText(src / "AI/Patrol.tree",
            R"({"variables": {"hp": 3, "speed": 1.5, "alert": false, "target": "base", "home": [1, 2, 3]},
    "root": {"type": "Sequence", "children": [
      {"type": "AIActionLua", "properties": {"luaScriptName": "ai.patrol"}},
      {"type": "Wait", "properties": {"seconds": 2}}]}})");
  WriteText(src / "Scenes/Battle.scene",
            R"({"roots": [{"name": "Ground"}, {"name": "Sky", "children": [{"name": "Sun"}]}]})");
  // The font is optional, so the number of bundles depends on the machine. Tests on this folder
  // have to compare with result.bundles.size(), not with a fixed number.
  if (fs::exists(kSystemFont)) {
    fs::create_directories(src / "Fonts");
    fs::copy_file(kSystemFont, src / "Fonts/Main.ttf");
  }
}

struct BuiltFolder {
  TempDir dir;
  // src and out are built from dir.Path(), so dir has to stay declared above them. Neither folder
  // exists yet: the write helpers make src, and the build makes out.
  fs::path src = dir.Path() / "src";
  fs::path out = dir.Path() / "out";
  HarlPack::BundleBuildResult result;

  // The bundle file of a resource path's bundle, by its plain name.
  const HarlPack::BuiltBundle* Find(const std::string& plainName) const {
    for (const auto& bundle : result.bundles) {
      if (bundle.plainName == plainName) return &bundle;
    }
    // Also the answer before Build has run. A pointer returned above points into result.bundles
    // and must not be used after another Build into the same folder.
    return nullptr;
  }
  fs::path PathOf(const std::string& plainName) const {
    const auto* bundle = Find(plainName);
    return bundle != nullptr ? out / bundle->name : fs::path();
  }
};

inline void Build(BuiltFolder& folder, bool hashNames = true, bool leadingBytes = true) {
  HarlPack::BundleBuildOptions options;
  options.sourceDir = folder.src;
  options.outputDir = folder.out;
  options.platform = "Linux";
  options.hashNames = hashNames;
  options.leadingBytes = leadingBytes;
  folder.result = HarlPack::BuildBundles(options);
}

}  // namespace AssetTests
