/*
 * Finds files under the resources root by a path without extension, makes assets of them and
 * remembers these by path and kind. Load does this at once. LoadAsync only queues a request, which
 * Process completes in the frame loop's input stage by calling Load, so the file work still blocks
 * that stage. Both entry points install the frame step first and share one static FolderState,
 * whose queue and loaded handles the step's second callback clears.
 */
#include "engine/resources/ResourcesFolder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include <stb/stb_image.h>

#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/FrameLoop.h"
#include "engine/assets/MappedFile.h"
#include "engine/assets/Shader.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/audio/AudioDecoder.h"

namespace Engine {

namespace {

namespace fs = std::filesystem;

struct Extension {
  const char* suffix;
  ResourceKind kind;
};
// The order is the order of search: for kind Any, a .txt file wins over a .png of the same name,
// and for audio .wav comes before .ogg and .flac.
constexpr Extension kExtensions[] = {
    {".txt", ResourceKind::TextAsset},   {".json", ResourceKind::TextAsset},
    {".bytes", ResourceKind::TextAsset}, {".lua", ResourceKind::TextAsset},
    {".png", ResourceKind::Texture2D},   {".wav", ResourceKind::AudioClip},
    {".ogg", ResourceKind::AudioClip},   {".flac", ResourceKind::AudioClip},
    {".shader", ResourceKind::Shader},
};

struct FolderState {
  std::string root;
  std::map<std::string, Handle<Asset>> loaded;  // by path and kind
  std::vector<std::shared_ptr<ResourceRequest>> waiting;
};

FolderState& State() {
  static FolderState state;
  return state;
}

void InstallFrameStep() {
  // The initializer of a static local runs once, so repeated calls install the stage a single
  // time.
  static const bool installed = [] {
    FrameLoop::InstallStage(
        FrameStage::Input, "resource requests", [] { ResourcesFolder::Process(); },
        [] {
          State().waiting.clear();
          State().loaded.clear();
        });
    return true;
  }();
  (void)installed;
}

// Returns null after a warning when the file cannot be opened or decoded.
Asset* Make(const fs::path& file, ResourceKind kind, const std::string& name) {
  switch (kind) {
    case ResourceKind::TextAsset: {
      auto opened = MappedFile::Open(file.string(), 0);
      if (!opened.file) {
        Console::Warning("Resources.Load: " + opened.error);
        return nullptr;
      }
      return Object::Create<TextAsset>(name, opened.file, opened.file->Bytes());
    }
    case ResourceKind::Texture2D: {
      int width = 0;
      int height = 0;
      int channels = 0;
      // The last argument asks for four channels whatever the file holds, which is why a row is
      // width * 4 bytes.
      stbi_uc* pixels = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
      if (pixels == nullptr) {
        Console::Warning("Resources.Load: cannot decode '" + file.string() + "'");
        return nullptr;
      }
      // Image files store the top row first; the engine's row 0 is the bottom one.
      const std::size_t stride = static_cast<std::size_t>(width) * 4;
      std::vector<std::uint8_t> rgba(stride * static_cast<std::size_t>(height));
      // With height 3, row 0 is copied from file row 2, row 1 from row 1 and row 2 from row 0.
      for (int row = 0; row < height; ++row) {
        std::copy_n(pixels + static_cast<std::size_t>(height - 1 - row) * stride, stride,
                    rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * stride));
      }
      stbi_image_free(pixels);
      return Object::Create<Texture2D>(name, width, height, std::move(rgba));
    }
    case ResourceKind::AudioClip: {
      AudioDecodeResult decoded = DecodeAudioFile(file.string());
      if (decoded.clip == nullptr) Console::Warning("Resources.Load: " + decoded.error);
      if (decoded.clip != nullptr) decoded.clip->SetName(name);
      return decoded.clip;
    }
    case ResourceKind::Shader: {
      auto opened = MappedFile::Open(file.string(), 0);
      if (!opened.file) {
        Console::Warning("Resources.Load: " + opened.error);
        return nullptr;
      }
      const auto bytes = opened.file->Bytes();
      // The source is copied into a string, so the shader does not depend on the mapped file.
      return Shader::Create(name, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case ResourceKind::Any:
      break;
  }
  return nullptr;
}

}  // namespace

std::string ResourcesFolder::Root() {
  const std::string& root = State().root;
  return root.empty() ? Application::dataPath() + "/Resources" : root;
}

void ResourcesFolder::SetRoot(std::string folder) {
  State().root = std::move(folder);
  // Forgets the loaded assets so that the next Load searches the new folder. Waiting requests stay
  // queued and are looked up there too, since Load asks for the root when it runs.
  State().loaded.clear();
}

Asset* ResourcesFolder::Load(const std::string& path, ResourceKind kind) {
  InstallFrameStep();
  FolderState& state = State();
  const std::string key = path + "#" + std::to_string(static_cast<int>(kind));
  // An entry whose asset has been destroyed holds an empty handle; it is passed over, and the file
  // is loaded again.
  if (auto it = state.loaded.find(key); it != state.loaded.end() && it->second) return it->second.Get();
  const fs::path base = fs::path(Root()) / path;
  for (const Extension& extension : kExtensions) {
    if (kind != ResourceKind::Any && kind != extension.kind) continue;
    fs::path file = base;
    // Appends to the name instead of replacing an extension, so "map.v2" is tried as "map.v2.txt"
    // and keeps its ".v2".
    file += extension.suffix;
    std::error_code error;
    if (!fs::is_regular_file(file, error)) continue;
    Asset* asset = Make(file, extension.kind, base.filename().string());
    // Failures are not remembered, so a later Load tries the file again. The first file found ends
    // the search even if it could not be made into an asset.
    if (asset != nullptr) state.loaded[key] = Handle<Asset>(asset);
    return asset;
  }
  Console::Warning("Resources.Load: nothing at '" + path + "' in " + Root());
  return nullptr;
}

std::shared_ptr<ResourceRequest> ResourcesFolder::LoadAsync(std::string path, ResourceKind kind) {
  InstallFrameStep();
  std::shared_ptr<ResourceRequest> request(new ResourceRequest());
  request->m_path = std::move(path);
  request->m_kind = kind;
  State().waiting.push_back(request);
  return request;
}

void ResourcesFolder::Process() {
  // Takes the whole queue before loading, so a request added meanwhile waits for the next call and
  // cannot disturb this loop.
  std::vector<std::shared_ptr<ResourceRequest>> waiting = std::move(State().waiting);
  State().waiting.clear();
  for (const auto& request : waiting) {
    request->m_asset = Handle<Asset>(Load(request->m_path, request->m_kind));
    // Set even when Load returned null: done means finished, not that there is an asset.
    request->m_done = true;
  }
}

}  // namespace Engine
