// The bundle manager's initialisation tasks and asset-load requests: the parts that create load operations.
//
// The inner checksum list lies in the application package, which on some platforms is not an ordinary
// folder; here it is read as a plain file, and a missing or unreadable file gives an empty list, as a failed
// fetch would.
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "assets/AssetBundleLoadOperations.h"
#include "assets/AssetBundleManager.h"
#include "assets/Utility.h"
#include "core/FileUtil.h"
#include "engine/Errors.h"

namespace HarlGame::AssetBundles {

namespace {

// The whole file; an empty file gives no bytes. Raises Engine::Error when it cannot be read.
std::vector<std::uint8_t> ReadAllBytes(const std::string& path) {
  // Binary mode keeps the bytes exactly as stored. Text mode would translate line endings on
  // Windows and change what the checksum list parser receives.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Engine::Error("Cannot read " + path);
  // The stream buffer iterators take every byte, white space included. The extra parentheses round
  // the first one keep this line from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Engine::Error("Cannot read " + path);
  return bytes;
}

}  // namespace

// Adds the operation to the in-progress list and returns the same pointer, so the list and the
// caller share ownership. Being a template, it keeps the concrete type, and each request then
// converts the pointer to the family type it returns.
template <class Operation>
std::shared_ptr<Operation> AssetBundleManager::Register(std::shared_ptr<Operation> operation) {
  m_InProgressOperations.push_back(operation);
  return operation;
}

// --- initialisation tasks ---

Engine::Routine AssetBundleManager::InitializeMD5Info() {
  // Both folder paths must be set first, because the two loaders below build their file names from
  // m_InnerPath and m_ExternalPath.
  InitExternalAssetBundlePath();
  InitInnerAssetBundlePath();
  co_await LoadInnerABMD5Info();
  co_await LoadExternalABMD5Info();
}

// Contains no suspension point, so once started it runs to its end in one step; the co_return is
// what makes it a coroutine that InitializeMD5Info can await.
Engine::Routine AssetBundleManager::LoadInnerABMD5Info() {
  // A second load is only logged. The code goes on and replaces the earlier list.
  if (m_InnerABMD5Info) Log(LogType::Error, "Inner AB MD5Info already loaded!!");
  const auto bytes = FileUtil::ReadFile(m_InnerPath + std::string(kAssetbundleMD5FileName));
  // When the read gives nothing, an empty list is stored instead of a null pointer, so
  // m_InnerABMD5Info is set whenever this task completes.
  m_InnerABMD5Info =
      bytes ? std::make_shared<AssetBundleMD5Infos>(*bytes) : std::make_shared<AssetBundleMD5Infos>();
  co_return;
}

Engine::Routine AssetBundleManager::LoadExternalABMD5Info() {
  if (m_ExternalABMD5Info) Log(LogType::Error, "External AB MD5Info already loaded!!");
  const std::string path = m_ExternalPath + std::string(kAssetbundleMD5FileName);
  // Without an external file the member keeps its earlier value, which is null on a first run; the
  // inner list gets an empty object instead. A file that exists but cannot be opened raises
  // Engine::Error out of this task.
  if (FileUtil::IsFileExist(path))
    m_ExternalABMD5Info = std::make_shared<AssetBundleMD5Infos>(ReadAllBytes(path));
  co_await Engine::NextFrame{};
}

// Loads the external manifest, if there is one, and then the inner one. It sets both paths itself,
// so it does not depend on InitializeMD5Info having run.
Engine::Routine AssetBundleManager::InitializeManifest() {
  InitExternalAssetBundlePath();
  InitInnerAssetBundlePath();
  if (auto external = LoadExternalManifest()) {
    co_await external;
  } else {
    // With no external manifest to wait for, the task still gives up one frame before it starts
    // the inner load.
    co_await Engine::NextFrame{};
  }
  co_await LoadInnerManifest();
}

// Returns null when the external folder has no manifest bundle, which InitializeManifest takes as
// a reason to go straight on to the inner one. The manifest bundle is named after the platform.
std::shared_ptr<AssetBundleLoadManifestOperation> AssetBundleManager::LoadExternalManifest() {
  const std::string name = Utility::GetPlatformName().value_or("");
  if (!FileUtil::IsFileExist(m_ExternalPath + name)) {
    if (DebugVisible()) {
      Log(LogType::Debug, fmt::format("LoadExternalManifest External file not exists,file path:{0}{1}",
                                      m_ExternalPath, name));
    }
    return nullptr;
  }
  // The last flag is false here and true in LoadInnerManifest. The operation gets the same value
  // as the bundle load, and the two must stay equal so that both mean the same copy.
  LoadAssetBundleAsync(name, true, false);
  return Register(std::make_shared<AssetBundleLoadManifestOperation>(
      name, "AssetBundleManifest", Engine::AssetType::AssetBundleManifest, false));
}

// Makes no existence check and never returns null, so InitializeManifest can await the result
// without a test.
std::shared_ptr<AssetBundleLoadManifestOperation> AssetBundleManager::LoadInnerManifest() {
  const std::string name = Utility::GetPlatformName().value_or("");
  LoadAssetBundleAsync(name, true, true);
  return Register(std::make_shared<AssetBundleLoadManifestOperation>(
      name, "AssetBundleManifest", Engine::AssetType::AssetBundleManifest, true));
}

// --- asset-load requests ---

std::shared_ptr<AssetBundleLoadAssetOperation> AssetBundleManager::LoadAssetAsync(
    const std::string& assetBundleName, const std::string& assetName, Engine::AssetType type) {
  // The requests from here on share one pattern: ask for the bundle, then register an operation
  // that looks for the asset by the same bundle name. Each call makes its own bundle request, even
  // for a name that was requested before.
  LoadAssetBundleAsync(assetBundleName, false, false);
  return Register(std::make_shared<AssetBundleLoadAssetOperationFull>(assetBundleName, assetName, type));
}

std::shared_ptr<AssetBundleLoadOperation> AssetBundleManager::LoadLevelAsync(
    const std::string& assetBundleName, const std::string& levelName, bool isAdditive) {
  if (DebugVisible()) Log(LogType::Debug, "Loading " + levelName + " from " + assetBundleName + " bundle");
  LoadAssetBundleAsync(assetBundleName, false, false);
  return Register(std::make_shared<AssetBundleLoadLevelOperation>(assetBundleName, levelName, isAdditive));
}

std::shared_ptr<AssetBundleLoadGameObjectOperationBase> AssetBundleManager::LoadGameObjectAsync(
    const std::string& assetBundleName, const std::string& assetName) {
  LoadAssetBundleAsync(assetBundleName, false, false);
  return Register(std::make_shared<AssetBundleLoadGameObjectOperation>(assetBundleName, assetName));
}

std::shared_ptr<AssetBundleLoadSpriteOperationBase> AssetBundleManager::LoadSpriteAsync(
    const std::string& assetBundleName, const std::string& assetName, const std::string& spriteName) {
  LoadAssetBundleAsync(assetBundleName, false, false);
  // The operation keeps the sprite name lower-cased.
  return Register(std::make_shared<AssetBundleLoadSpriteOperation>(assetBundleName, assetName, spriteName));
}

std::shared_ptr<AssetBundleLoadTextAssetOperationBase> AssetBundleManager::LoadTextAssetAsync(
    const std::string& assetBundleName, const std::string& assetName) {
  LoadAssetBundleAsync(assetBundleName, false, false);
  return Register(std::make_shared<AssetBundleLoadTextAssetOperation>(assetBundleName, assetName));
}

std::shared_ptr<AssetBundleLoadAudioClipOperationBase> AssetBundleManager::LoadAudioClipAsync(
    const std::string& assetBundleName, const std::string& assetName) {
  LoadAssetBundleAsync(assetBundleName, false, false);
  return Register(std::make_shared<AssetBundleLoadAudioClipOperation>(assetBundleName, assetName));
}

std::shared_ptr<AssetBundleLoadShaderOperationBase> AssetBundleManager::LoadShaderAsync(
    const std::string& assetBundleName, const std::string& assetName) {
  LoadAssetBundleAsync(assetBundleName, false, false);
  return Register(std::make_shared<AssetBundleLoadShaderOperation>(assetBundleName, assetName));
}

}  // namespace HarlGame::AssetBundles
