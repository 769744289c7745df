/*
 * Turns resource paths into loads and chooses where each comes from. An asset load first asks
 * whether source assets are active; if so, the path goes unchanged to SourceAssetLoads and no
 * bundle is involved. Otherwise the path is mapped to a bundle and an asset name, and
 * AssetBundleManager does the work. UnloadRes uses the same mapping, so a path given to a load
 * also finds the right bundle when it is given back. OnAwake hooks the bundle manager's update
 * into the frame loop.
 */
#include "assets/ResourceManager.h"

#include "assets/AssetBundleManager.h"
#include "assets/BundlePathRule.h"
#include "assets/SceneRequest.h"
#include "assets/SourceAssetLoads.h"
#include "core/AppConst.h"
#include "engine/FrameLoop.h"
#include "engine/Scene.h"
#include "engine/assets/Asset.h"

namespace HarlGame {

using AssetBundles::AssetBundleManager;
using AssetBundles::SourceAssetLoads;

namespace {
Engine::LoadSceneMode SceneMode(bool isAdditive) {
  return isAdditive ? Engine::LoadSceneMode::Additive : Engine::LoadSceneMode::Single;
}
}  // namespace

// Every bundle path in this class goes through here, so the hashing switch is applied in one
// place. The setting must match the one the bundles were built with, or the names will not be
// found. Both output strings are overwritten.
void ResourceManager::GetAssetBundleByPath(const std::string& filePath, std::string& bundleName,
                                           std::string& assetName) {
  auto location = AssetBundles::BundlePathRule::GetAssetBundleByPath(filePath, AppConst::IsABNameEncrypt);
  bundleName = std::move(location.bundleName);
  assetName = std::move(location.assetName);
}

// Does nothing; the set-up is in OnAwake. Scripts can still call it.
void ResourceManager::Init() {}

// Registers the bundle manager's update as a completion step of the frame loop, with this object
// as its owner, so the manager is updated without a script having to call Update.
void ResourceManager::OnAwake() {
  Engine::FrameLoop::AddCompletionStep(*this, "ResourceManager.Update",
                                       [] { AssetBundleManager::GetInstance().Update(); });
}

// Runs the same update as the registered step, at once and in addition to it.
void ResourceManager::Update() {
  AssetBundleManager::GetInstance().Update();
}

// With unhashed names, "Scenes/Battle/Main" gives the bundle scenes.battle.abd and the level name
// "Main", whose case is kept.
std::shared_ptr<AssetBundles::AssetBundleLoadOperation> ResourceManager::LoadLevelAsync(
    const std::string& levelName, bool isAddtive) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadLevelAsync(levelName, isAddtive);
  std::string bundle, asset;
  GetAssetBundleByPath(levelName, bundle, asset);
  return AssetBundleManager::LoadLevelAsync(bundle, asset, isAddtive);
}

// Passes the name straight to the engine's scene manager. Unlike LoadLevelAsync it maps no path
// and requests no bundle, so the name must be one the engine can already load.
void ResourceManager::LoadLevel(const std::string& levelName, bool isAddtive) {
  Engine::SceneManager::LoadScene(levelName, SceneMode(isAddtive));
}

void ResourceManager::UnloadLevel(const std::string& levelName) {
  AssetBundles::SceneRequest::Unload(levelName);
}

// The synchronous loads return the result itself, not an operation, so the caller has nothing to
// wait for.
Engine::Handle<Engine::Object> ResourceManager::LoadMainAssetSync(const std::string& filePath) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadMainAsset(filePath);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadMainAssetSync(bundle, asset);
}

std::vector<Engine::Handle<Engine::Object>> ResourceManager::LoadAllAssetSync(const std::string& filePath) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadAllAssets(filePath);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadAllAssetSync(bundle, asset);
}

// Only the bundle part of the path matters: "UI/Common/Button" and "UI/Common/Icon" both give
// ui.common.abd.
Engine::Handle<Engine::AssetBundle> ResourceManager::LoadAssetBundle(const std::string& filePath) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadBundle(filePath);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadAssetBundleSync(bundle);
}

// The general form, in which the caller names the asset type. The typed loads below follow the
// same steps but return an operation of their own family.
std::shared_ptr<AssetBundles::AssetBundleLoadAssetOperation> ResourceManager::LoadAssetAsync(
    const std::string& filePath, Engine::AssetType type) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadAsset(filePath, type);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadAssetAsync(bundle, asset, type);
}

std::shared_ptr<AssetBundles::AssetBundleLoadGameObjectOperationBase> ResourceManager::LoadGameObjectAsync(
    const std::string& filePath) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadGameObject(filePath);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadGameObjectAsync(bundle, asset);
}

// The path selects the bundle and the asset; the sprite name is passed on beside it and plays no
// part in the mapping.
std::shared_ptr<AssetBundles::AssetBundleLoadSpriteOperationBase> ResourceManager::LoadSpriteAsync(
    const std::string& filePath, const std::string& spriteName) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadSprite(filePath, spriteName);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadSpriteAsync(bundle, asset, spriteName);
}

std::shared_ptr<AssetBundles::AssetBundleLoadTextAssetOperationBase> ResourceManager::LoadTextAssetAsync(
    const std::string& filePath) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadTextAsset(filePath);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadTextAssetAsync(bundle, asset);
}

std::shared_ptr<AssetBundles::AssetBundleLoadAudioClipOperationBase> ResourceManager::LoadAudioClipAsync(
    const std::string& filePath) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadAudioClip(filePath);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadAudioClipAsync(bundle, asset);
}

std::shared_ptr<AssetBundles::AssetBundleLoadShaderOperationBase> ResourceManager::LoadShaderAsync(
    const std::string& filePath) {
  if (SourceAssetLoads::Active()) return SourceAssetLoads::LoadShader(filePath);
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  return AssetBundleManager::LoadShaderAsync(bundle, asset);
}

// Gives back one load for each count, so a count of 3 makes three unload calls, and zero or a
// negative count makes none. The asset name is ignored: loads of different assets from one folder
// usually hold the same bundle, and the count must cover only the caller's own loads.
void ResourceManager::UnloadRes(const std::string& filePath, int count, bool unloadAllLoadedObjects) {
  if (SourceAssetLoads::Active()) return;  // source assets keep no reference counts
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  for (int i = 0; i < count; ++i) AssetBundleManager::UnloadAssetBundle(bundle, unloadAllLoadedObjects);
}

// Asks the engine to drop assets that nothing uses. It gives back no bundle loads; that is the
// task of UnloadRes.
void ResourceManager::ClearUnusedRes() {
  Engine::Resources::UnloadUnusedAssets();
}

void ResourceManager::DumpAssetBundleInfo() {
  AssetBundleManager::DumpAssetBundleInfo();
}

// Reports on the whole bundle that the path maps to, not on the single asset. It does not ask
// about source assets, so the path is mapped in either mode.
void ResourceManager::DumpResAssetbundleLoad(const std::string& filePath) {
  std::string bundle, asset;
  GetAssetBundleByPath(filePath, bundle, asset);
  AssetBundleManager::DumpAssetBundleInfoByName(bundle);
}

// This getter and the three below read the result of a general LoadAssetAsync operation as one
// particular type. They start no load and do not wait, so call them once the operation is done.
Engine::Handle<Engine::GameObjectTemplate> ResourceManager::GetGameObjectAsset(
    AssetBundles::AssetBundleLoadAssetOperation& assetOperation) {
  return assetOperation.GetAsset<Engine::GameObjectTemplate>();
}

Engine::Handle<Engine::BehaviourTreeAsset> ResourceManager::GetExternalBehaviorAsset(
    AssetBundles::AssetBundleLoadAssetOperation& assetOperation) {
  return assetOperation.GetAsset<Engine::BehaviourTreeAsset>();
}

Engine::Handle<Engine::Material> ResourceManager::GetMaterialAsset(
    AssetBundles::AssetBundleLoadAssetOperation& assetOperation) {
  return assetOperation.GetAsset<Engine::Material>();
}

Engine::Handle<Engine::Font> ResourceManager::GeFontAsset(
    AssetBundles::AssetBundleLoadAssetOperation& assetOperation) {
  return assetOperation.GetAsset<Engine::Font>();
}

}  // namespace HarlGame
