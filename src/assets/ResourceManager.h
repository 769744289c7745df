#pragma once
// The face of the asset bundles towards the scripts and the rest of the host: content is named by a
// resource path ("UI/Common/Button", "scripts"), which the one path rule (assets/BundlePathRule.h) maps to
// a bundle name and an asset name; requests go on to the bundle manager, whose load operations come back.
// The component also drives the bundle manager once per frame.
//
// Reference counts seen from a caller: every load (asynchronous or synchronous) takes one reference on the
// bundle of the path and one on each of its dependencies; UnloadRes(path, n, ...) gives n back. A bundle
// closes when its count reaches zero, destroying the objects loaded from it only when asked to.
//
// These twenty-two operations are the script-visible surface, in this order. The resource manager adds no
// checks of its own: failures show as failed operations or as the bundle manager's error texts.
//
// Editor mode (AppConst::EditorMode with a source asset folder set, assets/SourceAssetFolder.h): every load
// reads the source assets themselves through the simulated operations, and UnloadRes does nothing
// (assets/SourceAssetLoads.h).
//
// A per-application component singleton (under the persistent root). Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetBundleLoadOperation.h"
#include "core/BehaviourSingleton.h"
#include "engine/Object.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetType.h"
#include "engine/assets/BehaviourTreeAsset.h"
#include "engine/assets/Font.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Material.h"

namespace HarlGame {

class ResourceManager : public Core::BehaviourSingleton<ResourceManager> {
 public:
  const char* TypeName() const override { return "ResourceManager"; }

  // Does nothing: the bundle manager is set up by its own initialisation tasks.
  void Init();
  // The per-frame step (also run by the engine each frame): the bundle manager's Update.
  void Update();

  // The scene named by the path's asset name, once its bundle is open.
  std::shared_ptr<AssetBundles::AssetBundleLoadOperation> LoadLevelAsync(const std::string& levelName,
                                                                         bool isAddtive);
  // The scene named levelName itself (no mapping, no bundle), built at once.
  void LoadLevel(const std::string& levelName, bool isAddtive);
  // Unloads the scene named levelName in the next frame.
  void UnloadLevel(const std::string& levelName);

  // Raise Engine::InvalidOperationError when the bundle does not open.
  Engine::Handle<Engine::Object> LoadMainAssetSync(const std::string& filePath);
  std::vector<Engine::Handle<Engine::Object>> LoadAllAssetSync(const std::string& filePath);
  // The path's bundle, opened synchronously; null when it does not open.
  Engine::Handle<Engine::AssetBundle> LoadAssetBundle(const std::string& filePath);

  std::shared_ptr<AssetBundles::AssetBundleLoadAssetOperation> LoadAssetAsync(const std::string& filePath,
                                                                              Engine::AssetType type);
  std::shared_ptr<AssetBundles::AssetBundleLoadGameObjectOperationBase> LoadGameObjectAsync(
      const std::string& filePath);
  // The sprite spriteName (any letter case) among the sub-sprites of the path's asset.
  std::shared_ptr<AssetBundles::AssetBundleLoadSpriteOperationBase> LoadSpriteAsync(
      const std::string& filePath, const std::string& spriteName);
  // Loads the stored asset "<asset name>.bytes".
  std::shared_ptr<AssetBundles::AssetBundleLoadTextAssetOperationBase> LoadTextAssetAsync(
      const std::string& filePath);
  std::shared_ptr<AssetBundles::AssetBundleLoadAudioClipOperationBase> LoadAudioClipAsync(
      const std::string& filePath);
  std::shared_ptr<AssetBundles::AssetBundleLoadShaderOperationBase> LoadShaderAsync(
      const std::string& filePath);

  // Gives back `count` references on the path's bundle (nothing for 0 or less).
  void UnloadRes(const std::string& filePath, int count, bool unloadAllLoadedObjects);
  // Starts the engine's release of every loaded asset nothing uses any more; not waited for.
  void ClearUnusedRes();
  void DumpAssetBundleInfo();
  void DumpResAssetbundleLoad(const std::string& filePath);

  // Typed reads of a LoadAssetAsync operation: null until its load is done, or when the asset has another
  // type.
  Engine::Handle<Engine::GameObjectTemplate> GetGameObjectAsset(
      AssetBundles::AssetBundleLoadAssetOperation& assetOperation);
  Engine::Handle<Engine::BehaviourTreeAsset> GetExternalBehaviorAsset(
      AssetBundles::AssetBundleLoadAssetOperation& assetOperation);
  Engine::Handle<Engine::Material> GetMaterialAsset(
      AssetBundles::AssetBundleLoadAssetOperation& assetOperation);
  // (sic: the scripts know it by this name)
  Engine::Handle<Engine::Font> GeFontAsset(AssetBundles::AssetBundleLoadAssetOperation& assetOperation);

  // Also takes between frames the bundle opens and loads that the background worker has finished
  // (Engine::FrameLoop::AddCompletionStep), so that whoever waits for them goes on before the next frame.
  void OnAwake() override;
  void OnUpdate() override { Update(); }

 private:
  // The path rule, with hashed bundle names while AppConst::IsABNameEncrypt is set.
  static void GetAssetBundleByPath(const std::string& filePath, std::string& bundleName,
                                   std::string& assetName);
};

}  // namespace HarlGame
