#pragma once
// Assets shipped loose in the application's resources folder (Application::dataPath() + "/Resources"
// unless set): Load("ui/click") finds "ui/click" with any extension it knows — .txt .json .bytes .lua
// (text asset), .png (texture), .wav .ogg .flac (audio clip), .shader (shader) — and makes the asset. A path
// is loaded once: later loads return the same asset while it lives. Null (and a console warning) when nothing
// matches or the file does not decode. An asynchronous request reads the file at the start of the next frame.
// Main thread only.
#include <memory>
#include <string>

#include "engine/assets/Asset.h"

namespace Engine {

enum class ResourceKind { Any, TextAsset, Texture2D, AudioClip, Shader };

class ResourceRequest final : public AsyncOperation {
 public:
  bool IsDone() const override { return m_done; }
  float progress() const override { return m_done ? 1.0f : 0.0f; }
  Asset* asset() const { return m_asset.Get(); }

 private:
  friend class ResourcesFolder;
  ResourceRequest() = default;
  std::string m_path;
  ResourceKind m_kind = ResourceKind::Any;
  bool m_done = false;
  Handle<Asset> m_asset;
};

class ResourcesFolder {
 public:
  static std::string Root();
  static void SetRoot(std::string folder);  // empty: back to the default

  static Asset* Load(const std::string& path, ResourceKind kind = ResourceKind::Any);
  static std::shared_ptr<ResourceRequest> LoadAsync(std::string path, ResourceKind kind = ResourceKind::Any);
  // Carries out the waiting requests (the frame step; tests may call it).
  static void Process();
};

}  // namespace Engine
