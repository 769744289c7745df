#pragma once
// Assets: engine objects that a bundle hands out (textures, sprites, text assets, ...).
//
// An asset loaded from a bundle lives until it is destroyed: by its bundle's Unload(true), by
// Object::Destroy, or by Resources::UnloadUnusedAssets when nothing uses it. "Uses" are counted: whoever
// needs an asset to stay (a sprite needs its texture, a component its material, a script its text asset)
// holds an AssetPtr, which keeps a use on it; a plain Handle does not. Loading the same asset again from a
// still open bundle after it was unloaded gives a new object.
//
// Thread rules: main thread only, like every engine object.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/assets/AssetType.h"

namespace Engine {

class Asset : public Object {
 public:
  virtual AssetType Type() const = 0;
  int UseCount() const { return m_useCount; }
  // True for an asset created by a bundle load (only those are unloaded by UnloadUnusedAssets).
  bool IsFromBundle() const { return m_fromBundle; }

  void Retain() { ++m_useCount; }
  void Release() {
    if (m_useCount > 0) --m_useCount;
  }

 protected:
  Asset() = default;
  explicit Asset(std::string name) : Object(std::move(name)) {}
  // The assets this one holds uses on (a sprite: its texture); UnloadUnusedAssets follows them.
  virtual std::vector<Asset*> HeldAssets() const { return {}; }

 private:
  friend class AssetBundle;
  friend class Resources;
  int m_useCount = 0;
  bool m_fromBundle = false;
};

// A counted use of an asset: copying adds a use, destruction gives it back. Resolves to null once the asset
// is destroyed anyway (Unload(true), Destroy).
template <class T>
class AssetPtr {
 public:
  AssetPtr() = default;
  AssetPtr(T* asset) : m_handle(asset) {  // NOLINT(google-explicit-constructor)
    if (asset != nullptr) asset->Retain();
  }
  AssetPtr(const AssetPtr& other) : AssetPtr(other.Get()) {}
  AssetPtr(AssetPtr&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  AssetPtr& operator=(AssetPtr other) noexcept {
    std::swap(m_handle, other.m_handle);
    return *this;
  }
  ~AssetPtr() {
    // Through the base: a derived type may have a Release of its own (a render texture's frees its storage).
    if (T* asset = m_handle.Get()) static_cast<Asset*>(asset)->Release();
  }

  T* Get() const { return m_handle.Get(); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  Handle<T> GetHandle() const { return m_handle; }

 private:
  Handle<T> m_handle;
};

// Completion of an engine operation that runs in the background; polled on the main thread.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
  bool isDone() const { return IsDone(); }
  virtual float progress() const = 0;
};

class UnloadUnusedAssetsOperation final : public AsyncOperation {
 public:
  explicit UnloadUnusedAssetsOperation(std::vector<Handle<Asset>> doomed) : m_doomed(std::move(doomed)) {}
  // Done once every asset it took is gone (destruction happens at the end of the frame).
  bool IsDone() const override;
  float progress() const override { return IsDone() ? 1.0f : 0.0f; }
  std::size_t Count() const { return m_doomed.size(); }

 private:
  std::vector<Handle<Asset>> m_doomed;
};

class Resources {
 public:
  // Destroys, at the end of the frame, every bundle-loaded asset that no AssetPtr uses, counting uses held
  // by assets that go too (a sprite and its texture go together).
  static std::shared_ptr<UnloadUnusedAssetsOperation> UnloadUnusedAssets();

 private:
  friend class AssetBundle;
  static void TrackBundleAsset(Asset* asset);
};

}  // namespace Engine
