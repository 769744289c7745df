#pragma once
// Asset bundles: files of assets built by the bundle builder (docs/formats.md), opened by memory-mapping
// from a byte offset (the leading bytes a protected bundle carries), from which assets are loaded by name and
// type.
//
// Opening: LoadFromFile maps the file and checks its table of contents at once. LoadFromFileAsync maps the
// file in the call; a table of at most 4 KiB (about a hundred assets) whose pages are in memory already is
// checked there too and the request is complete when returned, any other is read on the background worker.
// Either way the bundle is handed over (or the open error written) when the request is polled. A file that
// is not a valid bundle (missing, wrong magic or version, truncated table, slices outside the file) opens
// as no bundle and writes "Failed to open the bundle '<path>': <reason>" to the error channel.
//
// Names: an asset is stored as "<Name>.<ext>" and found by that name or by "<Name>" alone, ignoring ASCII
// case (the full name is tried first; then the first asset, in table order, whose name without extension
// matches and that offers the requested type). A texture stored with sprites (a sprite sheet) offers them
// as sub-assets; LoadAsset(name, Sprite) gives its first sprite. Scenes stored in a bundle are not loaded as
// assets: while the bundle is open, SceneManager::LoadScene("<Name>") builds them.
//
// Loaded objects: loading the same asset twice gives the same object while it lives. Objects belong to the
// engine; they outlive the bundle unless it is closed with Unload(true). A damaged asset loads as null and
// writes "Failed to load the asset '<name>' from the bundle '<path>': <reason>"; a name the bundle lacks
// loads as null silently.
//
// Asynchronous loads decode on the background worker; the objects are made on the main thread when the
// request is polled (IsDone, asset, allAssets). A load that needs no decoding worth a thread's round trip
// (text assets, fonts, payloads of at most 16 KiB other than textures) is decoded at once and its request
// is complete when it is returned. A request whose bundle is closed before it completes completes empty.
//
// Thread rules: main thread only, except where a request says otherwise.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/assets/Asset.h"
#include "engine/assets/AssetType.h"

namespace Engine {

struct BundleContent;
struct AssetSlot;
struct PreparedAsset;
class AssetBundleCreateRequest;
class AssetBundleRequest;

class AssetBundle final : public Object {
 public:
  const char* TypeName() const override { return "AssetBundle"; }

  // The bundle, or null (after the console error) when the file is not a valid bundle.
  static AssetBundle* LoadFromFile(const std::string& path, std::uint64_t offset = 0);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path,
                                                                     std::uint64_t offset = 0);
  // A bundle from bytes at hand (as the bundle builder writes them, without leading bytes); `name` stands
  // for the path in messages. Null, after the same console error, when they are not a valid bundle.
  static AssetBundle* LoadFromMemory(const std::string& name, std::vector<std::uint8_t> bytes);

  const std::string& path() const;
  // Whether an asset (scenes included) has this name, with or without its extension.
  bool Contains(std::string_view name) const;
  // The stored names of the assets, scenes excluded, in table order.
  std::vector<std::string> GetAllAssetNames() const;
  // The names SceneManager::LoadScene knows the bundle's scenes by.
  std::vector<std::string> GetAllScenePaths() const;
  bool isStreamedSceneAssetBundle() const;

  Object* LoadAsset(std::string_view name, AssetType type = AssetType::Any);
  template <class T>
  T* LoadAsset(std::string_view name) {
    return static_cast<T*>(LoadAsset(name, T::kAssetType));
  }
  // The asset (when it is of the type) followed by its sub-assets of the type.
  std::vector<Object*> LoadAssetWithSubAssets(std::string_view name, AssetType type = AssetType::Any);
  // Every asset and sub-asset of the type, scenes excluded.
  std::vector<Object*> LoadAllAssets(AssetType type = AssetType::Any);

  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, AssetType type = AssetType::Any);
  std::shared_ptr<AssetBundleRequest> LoadAssetWithSubAssetsAsync(std::string_view name,
                                                                  AssetType type = AssetType::Any);
  std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(AssetType type = AssetType::Any);

  // Closes the bundle (this object is destroyed at once). With unloadAllLoadedObjects the objects loaded from
  // it are destroyed too; otherwise they stay usable. Its scenes can no longer be loaded; loaded scenes stay.
  void Unload(bool unloadAllLoadedObjects);

 protected:
  void OnObjectDestroy() override;

 private:
  friend class Object;
  friend class AssetBundleCreateRequest;
  friend class AssetBundleRequest;
  explicit AssetBundle(std::shared_ptr<const BundleContent> content);
  // Creates the object from opened content (main thread).
  static AssetBundle* Adopt(std::shared_ptr<const BundleContent> content);

  std::vector<AssetSlot> Targets(std::string_view name, AssetType type, bool withSubAssets) const;
  std::vector<AssetSlot> AllTargets(AssetType type) const;
  Asset* Cached(const AssetSlot& slot) const;
  // Makes (or finds) the object of a prepared asset; null after a console error when it is damaged.
  void ResolveTextures(class Material& material);
  Asset* Materialize(PreparedAsset& prepared);
  Asset* LoadSlot(const AssetSlot& slot);
  std::shared_ptr<AssetBundleRequest> StartRequest(std::vector<AssetSlot> targets);
  void RegisterScenes();
  void UnregisterScenes();

  std::shared_ptr<const BundleContent> m_content;
  std::vector<Handle<Asset>> m_mainObjects;              // per table entry
  std::vector<std::vector<Handle<Asset>>> m_subObjects;  // per table entry, per sub-asset
};

class AssetBundleCreateRequest final : public AsyncOperation {
 public:
  struct Shared;
  explicit AssetBundleCreateRequest(std::shared_ptr<Shared> shared);
  ~AssetBundleCreateRequest() override;

  // Polled on the main thread: true once the open finished; the first true hands the bundle over (or writes
  // the open error).
  bool IsDone() const override;
  float progress() const override { return IsDone() ? 1.0f : 0.0f; }
  // The bundle once done, null before and on failure (and after the bundle was closed).
  AssetBundle* assetBundle() const;

 private:
  std::shared_ptr<Shared> m_shared;
  mutable bool m_taken = false;
  mutable Handle<AssetBundle> m_bundle;
};

class AssetBundleRequest final : public AsyncOperation {
 public:
  struct Shared;
  AssetBundleRequest(Handle<AssetBundle> bundle, std::vector<AssetSlot> targets,
                     std::shared_ptr<Shared> shared);
  ~AssetBundleRequest() override;

  bool IsDone() const override;
  float progress() const override { return IsDone() ? 1.0f : 0.0f; }
  // The first loaded object, null before completion or when nothing was loaded.
  Object* asset() const;
  // Every loaded object, in table order (an asset before its sub-assets).
  std::vector<Object*> allAssets() const;

 private:
  void Complete() const;

  Handle<AssetBundle> m_bundle;
  std::vector<AssetSlot> m_targets;
  std::shared_ptr<Shared> m_shared;
  mutable bool m_taken = false;
  mutable std::vector<Handle<Object>> m_results;
};

}  // namespace Engine
