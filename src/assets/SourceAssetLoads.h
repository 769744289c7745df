#pragma once
// Editor mode's loads (the resource manager's, while AppConst::EditorMode is on and a source asset folder is
// set): the resource path is mapped by the path rule to a bundle and an asset as always (plain bundle names),
// the bundle comes from the source asset folder (assets/SourceAssetFolder.h) instead of a built file, and
// the asset is handed out through the simulated load operations (assets/AssetBundleLoadSimulateOperations.h),
// which answer like finished loads. No reference counts are kept: releasing does nothing, and what was
// loaded lives until its sources change or unused assets are cleared. An asset the folder lacks loads as
// none, after an error line naming the resource path. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetBundleLoadOperation.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetType.h"

namespace HarlGame::AssetBundles {

class SourceAssetLoads {
 public:
  // Whether the resource manager loads from the source asset folder now.
  static bool Active();

  static std::shared_ptr<AssetBundleLoadOperation> LoadLevelAsync(const std::string& levelName,
                                                                  bool isAdditive);
  static Engine::Handle<Engine::Object> LoadMainAsset(const std::string& filePath);
  static std::vector<Engine::Handle<Engine::Object>> LoadAllAssets(const std::string& filePath);
  static Engine::Handle<Engine::AssetBundle> LoadBundle(const std::string& filePath);

  static std::shared_ptr<AssetBundleLoadAssetOperation> LoadAsset(const std::string& filePath,
                                                                  Engine::AssetType type);
  static std::shared_ptr<AssetBundleLoadGameObjectOperationBase> LoadGameObject(const std::string& filePath);
  static std::shared_ptr<AssetBundleLoadSpriteOperationBase> LoadSprite(const std::string& filePath,
                                                                        const std::string& spriteName);
  static std::shared_ptr<AssetBundleLoadTextAssetOperationBase> LoadTextAsset(const std::string& filePath);
  static std::shared_ptr<AssetBundleLoadAudioClipOperationBase> LoadAudioClip(const std::string& filePath);
  static std::shared_ptr<AssetBundleLoadShaderOperationBase> LoadShader(const std::string& filePath);
};

}  // namespace HarlGame::AssetBundles
