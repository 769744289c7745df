#pragma once
// The real load operations: each waits for its bundle to be open, then issues one engine load from it and
// follows that load.
//
//   waiting   no request, no error: Update asks AssetBundleManager::GetLoadedAssetBundle every frame and
//             returns true (keep me) while the bundle is still opening;
//   loading   the bundle answered: Update issues the load and returns false (the manager drops the
//             operation); IsDone and progress follow the engine request from now on. A bundle answered
//             together with an error (a dependency failed) is used all the same;
//   failed    the bundle answered an error and no bundle: Update returns false, and every poll of IsDone
//             writes that error (without prefix) to the error channel and answers true.
//
// progress is the request's, 0 before it exists. A missing asset, or one of another type, gives no result
// once the request is done; the operation itself reports nothing then. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "assets/AssetBundleLoadOperation.h"
#include "assets/SceneRequest.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetType.h"

namespace Engine {
class AssetBundleManifest;
}

namespace HarlGame::AssetBundles {

// The steps every real operation shares, over the operation's base class and its engine request type.
template <class Base, class Request>
class AssetBundleLoadFromBundle : public Base {
 public:
  bool Update() override;
  bool IsDone() override;
  float progress() override;
  // Its bundle's open and its load complete on the background worker, whose end wakes the main thread.
  bool PollableBetweenFrames() const override { return true; }

 protected:
  explicit AssetBundleLoadFromBundle(std::string assetBundleName)
      : m_AssetBundleName(std::move(assetBundleName)) {}
  // Starts the engine load once the bundle is open.
  virtual std::shared_ptr<Request> Issue(Engine::AssetBundle& bundle) = 0;

  std::string m_AssetBundleName;
  std::optional<std::string> m_DownloadingError;
  std::shared_ptr<Request> m_Request;
};

// A scene stored in a bundle: additive, or single (replacing the open scenes). No result object.
class AssetBundleLoadLevelOperation final
    : public AssetBundleLoadFromBundle<AssetBundleLoadOperation, SceneRequest> {
 public:
  AssetBundleLoadLevelOperation(std::string assetbundleName, std::string levelName, bool isAdditive);

 private:
  std::shared_ptr<SceneRequest> Issue(Engine::AssetBundle& bundle) override;

  std::string m_LevelName;
  bool m_IsAdditive;
};

// An asset of a given type; read with GetAsset<T>() once done.
class AssetBundleLoadAssetOperationFull
    : public AssetBundleLoadFromBundle<AssetBundleLoadAssetOperation, Engine::AssetBundleRequest> {
 public:
  AssetBundleLoadAssetOperationFull(std::string bundleName, std::string assetName, Engine::AssetType type);

 protected:
  Engine::Object* GetAssetObject() override;
  std::shared_ptr<Engine::AssetBundleRequest> Issue(Engine::AssetBundle& bundle) override;

  std::string m_AssetName;
  Engine::AssetType m_Type;
};

// The "AssetBundleManifest" asset of a manifest bundle. Once loaded, the manifest goes into the bundle
// manager (its inner manifest when isLocalManifest, else its external one) and the manifest bundle is
// released without destroying the manifest; when the bundle fails, nothing is stored and the bundle is
// released all the same. IsDone turns true only after that step, so whoever waits for the operation finds
// the manifest in place.
class AssetBundleLoadManifestOperation final : public AssetBundleLoadAssetOperationFull {
 public:
  AssetBundleLoadManifestOperation(std::string bundleName, std::string assetName, Engine::AssetType type,
                                   bool isLocal);

  bool Update() override;
  bool IsDone() override;

 private:
  bool isLocalManifest;
  bool m_Finished = false;
};

class AssetBundleLoadGameObjectOperation final
    : public AssetBundleLoadFromBundle<AssetBundleLoadGameObjectOperationBase, Engine::AssetBundleRequest> {
 public:
  AssetBundleLoadGameObjectOperation(std::string bundleName, std::string assetName);
  // The loaded template, null until the request has it.
  Engine::Handle<Engine::GameObjectTemplate> asset() override;

 private:
  std::shared_ptr<Engine::AssetBundleRequest> Issue(Engine::AssetBundle& bundle) override;

  std::string m_AssetName;
};

// One sprite among the sub-assets of an asset (a sprite sheet), found by its name in lower case.
class AssetBundleLoadSpriteOperation final
    : public AssetBundleLoadFromBundle<AssetBundleLoadSpriteOperationBase, Engine::AssetBundleRequest> {
 public:
  // `spriteName` is kept lower-cased.
  AssetBundleLoadSpriteOperation(std::string bundleName, std::string assetName, std::string spriteName);
  // The first loaded sprite whose lower-cased name is the sprite name; remembered once found.
  Engine::Handle<Engine::Sprite> asset() override;

 private:
  std::shared_ptr<Engine::AssetBundleRequest> Issue(Engine::AssetBundle& bundle) override;

  std::string m_AssetName;
  std::string m_SpriteName;
  Engine::Handle<Engine::Sprite> m_Sprite;
};

// The text asset "<assetName>.bytes".
class AssetBundleLoadTextAssetOperation final
    : public AssetBundleLoadFromBundle<AssetBundleLoadTextAssetOperationBase, Engine::AssetBundleRequest> {
 public:
  AssetBundleLoadTextAssetOperation(std::string bundleName, std::string assetName);
  // A new buffer with a copy of the text asset's bytes on every read; null until the request has it.
  std::shared_ptr<LuaStringBuffer> asset() override;

 private:
  std::shared_ptr<Engine::AssetBundleRequest> Issue(Engine::AssetBundle& bundle) override;

  std::string m_AssetName;
};

class AssetBundleLoadAudioClipOperation final
    : public AssetBundleLoadFromBundle<AssetBundleLoadAudioClipOperationBase, Engine::AssetBundleRequest> {
 public:
  AssetBundleLoadAudioClipOperation(std::string bundleName, std::string assetName);
  Engine::Handle<Engine::AudioClip> asset() override;

 private:
  std::shared_ptr<Engine::AssetBundleRequest> Issue(Engine::AssetBundle& bundle) override;

  std::string m_AssetName;
};

class AssetBundleLoadShaderOperation final
    : public AssetBundleLoadFromBundle<AssetBundleLoadShaderOperationBase, Engine::AssetBundleRequest> {
 public:
  AssetBundleLoadShaderOperation(std::string bundleName, std::string assetName);
  Engine::Handle<Engine::Shader> asset() override;

 private:
  std::shared_ptr<Engine::AssetBundleRequest> Issue(Engine::AssetBundle& bundle) override;

  std::string m_AssetName;
};

}  // namespace HarlGame::AssetBundles
