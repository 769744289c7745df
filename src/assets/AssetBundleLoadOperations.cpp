/*
 * Carries each load from waiting for its bundle to reading the loaded object. The shared template
 * steps ask the bundle manager for the bundle by name, pass the open bundle to the derived class's
 * Issue, and from then on answer done and progress from the request Issue returned. The derived
 * classes differ in what they ask the bundle for and in how they turn the request's result into a
 * typed one. The manifest load adds a last step: it hands its result to the manager and gives the
 * bundle back before it reports done.
 */
#include "assets/AssetBundleLoadOperations.h"

#include "assets/AssetBundleManager.h"
#include "assets/LuaStringBuffer.h"
#include "assets/TextAssetName.h"
#include "engine/AsciiText.h"
#include "engine/Console.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Shader.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"

namespace HarlGame::AssetBundles {

namespace {

// A null request (bundle not open yet, or failed) and an object of another type both end in a null
// handle, so the asset() methods need no checks of their own.
template <class T>
Engine::Handle<T> ResultAs(const std::shared_ptr<Engine::AssetBundleRequest>& request) {
  return request ? Engine::Handle<T>(dynamic_cast<T*>(request->asset())) : Engine::Handle<T>();
}

}  // namespace

// --- shared steps ---

template <class Base, class Request>
bool AssetBundleLoadFromBundle<Base, Request>::Update() {
  // Keeps a second load from being issued: the manifest operation stays in the manager's list
  // after its load has started and runs this step again every frame.
  if (m_Request) return false;
  const auto bundle = AssetBundleManager::GetLoadedAssetBundle(m_AssetBundleName, m_DownloadingError);
  if (Engine::AssetBundle* open = bundle.Get()) {
    m_Request = Issue(*open);
    return false;
  }
  // Reached only without an open bundle. No error means it is still opening, so true asks for
  // another frame; an error ends the wait.
  return !m_DownloadingError.has_value();
}

template <class Base, class Request>
bool AssetBundleLoadFromBundle<Base, Request>::IsDone() {
  // The request is asked first, so an error that came along with a usable bundle is neither logged
  // nor taken as the end of the load.
  if (m_Request) return m_Request->IsDone();
  if (m_DownloadingError) {
    Engine::Console::Error(*m_DownloadingError);
    return true;
  }
  return false;
}

template <class Base, class Request>
float AssetBundleLoadFromBundle<Base, Request>::progress() {
  // Stays 0 for a failed bundle although IsDone answers true, so a caller must wait on IsDone and
  // not on progress reaching 1.
  return m_Request ? m_Request->progress() : 0.0f;
}

// The template's bodies are visible in this source file only. These lines emit them for every
// pairing of base and request that the header's operations use, so that other source files can
// link; a new pairing belongs here too.
template class AssetBundleLoadFromBundle<AssetBundleLoadOperation, SceneRequest>;
template class AssetBundleLoadFromBundle<AssetBundleLoadAssetOperation, Engine::AssetBundleRequest>;
template class AssetBundleLoadFromBundle<AssetBundleLoadGameObjectOperationBase, Engine::AssetBundleRequest>;
template class AssetBundleLoadFromBundle<AssetBundleLoadSpriteOperationBase, Engine::AssetBundleRequest>;
template class AssetBundleLoadFromBundle<AssetBundleLoadTextAssetOperationBase, Engine::AssetBundleRequest>;
template class AssetBundleLoadFromBundle<AssetBundleLoadAudioClipOperationBase, Engine::AssetBundleRequest>;
template class AssetBundleLoadFromBundle<AssetBundleLoadShaderOperationBase, Engine::AssetBundleRequest>;

// --- level ---

AssetBundleLoadLevelOperation::AssetBundleLoadLevelOperation(std::string assetbundleName,
                                                             std::string levelName, bool isAdditive)
    : AssetBundleLoadFromBundle(std::move(assetbundleName)),
      m_LevelName(std::move(levelName)),
      m_IsAdditive(isAdditive) {}

// The bundle parameter goes unused because the scene is loaded by name alone, but the call still
// has to wait until the bundle is open.
std::shared_ptr<SceneRequest> AssetBundleLoadLevelOperation::Issue(Engine::AssetBundle&) {
  // The open bundle has made its scenes known to the scene manager.
  return SceneRequest::Load(m_LevelName,
                            m_IsAdditive ? Engine::LoadSceneMode::Additive : Engine::LoadSceneMode::Single);
}

// --- generic asset and manifest ---

AssetBundleLoadAssetOperationFull::AssetBundleLoadAssetOperationFull(std::string bundleName,
                                                                     std::string assetName,
                                                                     Engine::AssetType type)
    : AssetBundleLoadFromBundle(std::move(bundleName)), m_AssetName(std::move(assetName)), m_Type(type) {}

// Tests IsDone before touching asset(), so a read made too early gives null, which GetAsset<T>()
// passes on as a null handle.
Engine::Object* AssetBundleLoadAssetOperationFull::GetAssetObject() {
  return m_Request && m_Request->IsDone() ? m_Request->asset() : nullptr;
}

std::shared_ptr<Engine::AssetBundleRequest> AssetBundleLoadAssetOperationFull::Issue(
    Engine::AssetBundle& bundle) {
  return bundle.LoadAssetAsync(m_AssetName, m_Type);
}

AssetBundleLoadManifestOperation::AssetBundleLoadManifestOperation(std::string bundleName,
                                                                   std::string assetName,
                                                                   Engine::AssetType type, bool isLocal)
    : AssetBundleLoadAssetOperationFull(std::move(bundleName), std::move(assetName), type),
      isLocalManifest(isLocal) {}

// Keeps returning true after the load is issued, unlike the shared step. One frame finds the
// bundle open and issues the load, later frames return true while the request runs, and the first
// frame that sees it done stores the manifest, releases the bundle and returns false.
bool AssetBundleLoadManifestOperation::Update() {
  // The result is ignored because it turns false as soon as the load is issued, which would take
  // the operation off the list before the manifest is stored.
  AssetBundleLoadAssetOperationFull::Update();
  if (m_Request && m_Request->IsDone()) {
    // Null when the asset is missing or is no manifest; the setter below is then called with null.
    Engine::AssetBundleManifest* manifest = GetAsset<Engine::AssetBundleManifest>().Get();
    if (isLocalManifest) {
      AssetBundleManager::SetInnerAssetBundleManifestObject(manifest);
    } else {
      AssetBundleManager::SetAssetBundleManifestObject(manifest);
    }
    // The manifest object outlives its bundle: it is not destroyed with it.
    AssetBundleManager::UnloadAssetBundle(m_AssetBundleName, false);
    m_Finished = true;
    return false;
  }
  if (m_DownloadingError) {
    AssetBundleManager::UnloadAssetBundle(m_AssetBundleName, false);
    m_Finished = true;
    return false;
  }
  return true;
}

// Until m_Finished is set the shared IsDone is not even called, so a bundle error is not logged
// before the bundle has been released.
bool AssetBundleLoadManifestOperation::IsDone() {
  return m_Finished && AssetBundleLoadAssetOperationFull::IsDone();
}

// --- typed assets ---

AssetBundleLoadGameObjectOperation::AssetBundleLoadGameObjectOperation(std::string bundleName,
                                                                       std::string assetName)
    : AssetBundleLoadFromBundle(std::move(bundleName)), m_AssetName(std::move(assetName)) {}

Engine::Handle<Engine::GameObjectTemplate> AssetBundleLoadGameObjectOperation::asset() {
  return ResultAs<Engine::GameObjectTemplate>(m_Request);
}

std::shared_ptr<Engine::AssetBundleRequest> AssetBundleLoadGameObjectOperation::Issue(
    Engine::AssetBundle& bundle) {
  return bundle.LoadAssetAsync(m_AssetName, Engine::AssetType::GameObject);
}

AssetBundleLoadSpriteOperation::AssetBundleLoadSpriteOperation(std::string bundleName, std::string assetName,
                                                               std::string spriteName)
    : AssetBundleLoadFromBundle(std::move(bundleName)),
      m_AssetName(std::move(assetName)),
      m_SpriteName(Engine::Ascii::Lowered(std::move(spriteName))) {}

// A match is cached, a failed search is not, so later reads walk the list again. Objects that are
// not sprites are passed over. Asked for "Icon_Gold", the operation holds "icon_gold" and accepts
// a sprite named "ICON_gold".
Engine::Handle<Engine::Sprite> AssetBundleLoadSpriteOperation::asset() {
  if (m_Sprite) return m_Sprite;
  if (!m_Request) return {};
  for (Engine::Object* object : m_Request->allAssets()) {
    auto* sprite = dynamic_cast<Engine::Sprite*>(object);
    if (sprite != nullptr && Engine::Ascii::EqualsIgnoreCase(sprite->GetName(), m_SpriteName)) {
      m_Sprite = sprite;
      return m_Sprite;
    }
  }
  return {};
}

// The sprite name plays no part in the request; it only picks among the results in asset().
std::shared_ptr<Engine::AssetBundleRequest> AssetBundleLoadSpriteOperation::Issue(
    Engine::AssetBundle& bundle) {
  return bundle.LoadAssetWithSubAssetsAsync(m_AssetName, Engine::AssetType::Sprite);
}

// The suffix is added once here, so callers pass "main.lua" and m_AssetName holds
// "main.lua.bytes".
AssetBundleLoadTextAssetOperation::AssetBundleLoadTextAssetOperation(std::string bundleName,
                                                                     std::string assetName)
    : AssetBundleLoadFromBundle(std::move(bundleName)), m_AssetName(std::move(assetName) + ".bytes") {}

// The copy lets the buffer outlive the text asset, which the engine may destroy.
std::shared_ptr<LuaStringBuffer> AssetBundleLoadTextAssetOperation::asset() {
  const auto text = ResultAs<Engine::TextAsset>(m_Request);
  if (!text) return nullptr;
  const auto bytes = text->bytes();
  return std::make_shared<LuaStringBuffer>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// The name to load depends on the open bundle as well as on m_AssetName, so it cannot be settled
// in the constructor.
std::shared_ptr<Engine::AssetBundleRequest> AssetBundleLoadTextAssetOperation::Issue(
    Engine::AssetBundle& bundle) {
  return bundle.LoadAssetAsync(TextAssetLoadName(bundle, m_AssetName), Engine::AssetType::TextAsset);
}

AssetBundleLoadAudioClipOperation::AssetBundleLoadAudioClipOperation(std::string bundleName,
                                                                     std::string assetName)
    : AssetBundleLoadFromBundle(std::move(bundleName)), m_AssetName(std::move(assetName)) {}

// Null alone does not tell a pending load from a missing clip; IsDone does.
Engine::Handle<Engine::AudioClip> AssetBundleLoadAudioClipOperation::asset() {
  return ResultAs<Engine::AudioClip>(m_Request);
}

std::shared_ptr<Engine::AssetBundleRequest> AssetBundleLoadAudioClipOperation::Issue(
    Engine::AssetBundle& bundle) {
  return bundle.LoadAssetAsync(m_AssetName, Engine::AssetType::AudioClip);
}

AssetBundleLoadShaderOperation::AssetBundleLoadShaderOperation(std::string bundleName, std::string assetName)
    : AssetBundleLoadFromBundle(std::move(bundleName)), m_AssetName(std::move(assetName)) {}

Engine::Handle<Engine::Shader> AssetBundleLoadShaderOperation::asset() {
  return ResultAs<Engine::Shader>(m_Request);
}

// The shared Update stores the returned request in m_Request, which IsDone, progress and asset()
// read from then on.
std::shared_ptr<Engine::AssetBundleRequest> AssetBundleLoadShaderOperation::Issue(
    Engine::AssetBundle& bundle) {
  return bundle.LoadAssetAsync(m_AssetName, Engine::AssetType::Shader);
}

}  // namespace HarlGame::AssetBundles
