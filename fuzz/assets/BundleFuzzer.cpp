// Opens arbitrary bytes as a bundle file and loads everything it claims to hold: the table of contents, every
// asset and sub-asset, and every scene. A bad file must open as no bundle, and a damaged asset must load as
// null; neither may crash or read outside the file. The input goes through a memory file, so the real
// memory-mapping opener runs. Fonts are left out: their data goes to the rasteriser, which trusts it (the
// builder checks fonts, and the loader checks only their table directory).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/assets/AssetBundle.h"

namespace {

std::string MemoryFile(const std::uint8_t* data, std::size_t size, int& fd) {
  fd = memfd_create("bundle", MFD_CLOEXEC);
  if (fd < 0) return {};
  for (std::size_t written = 0; written < size;) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) return {};
    written += static_cast<std::size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    Engine::Console::SetSink([](Engine::LogType, std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;

  int fd = -1;
  const std::string path = MemoryFile(data, size, fd);
  if (!path.empty()) {
    if (Engine::AssetBundle* bundle = Engine::AssetBundle::LoadFromFile(path)) {
      for (const std::string& name : bundle->GetAllAssetNames()) {
        for (Engine::AssetType type :
             {Engine::AssetType::TextAsset, Engine::AssetType::Texture2D, Engine::AssetType::Sprite,
              Engine::AssetType::GameObject, Engine::AssetType::AudioClip, Engine::AssetType::Shader,
              Engine::AssetType::Material, Engine::AssetType::BehaviourTree,
              Engine::AssetType::AssetBundleManifest}) {
          bundle->LoadAssetWithSubAssets(name, type);
        }
      }
      for (const std::string& scene : bundle->GetAllScenePaths()) {
        Engine::SceneManager::LoadScene(scene, Engine::LoadSceneMode::Additive);
      }
      bundle->Unload(true);
    }
  }
  if (fd >= 0) close(fd);
  Engine::SceneManager::Reset();
  Engine::ObjectLifetime::DestroyAll();
  return 0;
}
