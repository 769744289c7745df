/*
 * Answers load requests from the source asset folder and returns results already wrapped as
 * simulated operations. Locate maps the resource path to a bundle and an asset name, and
 * SourceAssetFolder::Open supplies the bundle, importing it when needed. Find then fetches and
 * type-checks a single asset, while sprites, text, scenes and whole bundles take their own route
 * from Locate. The loading is done before the method returns, and a failure becomes an empty
 * result after an error line instead of an exception raised here.
 */
#include "assets/SourceAssetLoads.h"

#include <fmt/format.h>

#include "assets/AssetBundleLoadSimulateOperations.h"
#include "assets/BundlePathRule.h"
#include "assets/SourceAssetFolder.h"
#include "assets/TextAssetName.h"
#include "core/AppConst.h"
#include "engine/AsciiText.h"
#include "engine/Console.h"
#include "engine/assets/TextAsset.h"

namespace HarlGame::AssetBundles {

namespace {

// The bundle is a borrowed pointer and null when it could not be opened; the asset name is filled
// in either way.
struct Located {
  Engine::AssetBundle* bundle = nullptr;
  std::string assetName;
};

Located Locate(const std::string& filePath) {
  // False asks for the plain bundle name. The folder's index is keyed by plain names from the same
  // rule, so a hashed name would find nothing there.
  auto location = BundlePathRule::GetAssetBundleByPath(filePath, false);
  // Braced initialisers run left to right, so Open has finished before the asset name is moved
  // out.
  return {SourceAssetFolder::Open(location.bundleName, filePath), std::move(location.assetName)};
}

// The asset of the path with that type; none, after an error line, when the sources lack it.
template <class T>
T* Find(const std::string& filePath, Engine::AssetType type = T::kAssetType) {
  const Located located = Locate(filePath);
  if (located.bundle == nullptr) return nullptr;  // the folder has said why
  // A missing asset and one of another C++ type both end as null here, and so share the error line
  // below.
  auto* found = dynamic_cast<T*>(located.bundle->LoadAsset(located.assetName, type));
  if (found == nullptr) {
    Engine::Console::Error(fmt::format("no source asset for '{}' in {}: its bundle has no {} named {}",
                                       filePath, SourceAssetFolder::Folder(), Engine::AssetTypeName(type),
                                       located.assetName));
  }
  return found;
}

}  // namespace

bool SourceAssetLoads::Active() {
  // Editor mode without a folder counts as inactive, which leaves loading to the ordinary bundles.
  return AppConst::EditorMode && !SourceAssetFolder::Folder().empty();
}

std::shared_ptr<AssetBundleLoadOperation> SourceAssetLoads::LoadLevelAsync(const std::string& levelName,
                                                                           bool isAdditive) {
  // Opening the bundle makes its scenes known to the scene manager, which the simulated load then builds.
  const Located located = Locate(levelName);
  // Built even when the bundle did not open: the folder has then written its error, and the
  // operation still gets the scene name from the path.
  return std::make_shared<AssetBundleLoadLevelSimulationOperation>(std::string(), located.assetName,
                                                                   isAdditive);
}

Engine::Handle<Engine::Object> SourceAssetLoads::LoadMainAsset(const std::string& filePath) {
  // The type is passed explicitly because this load accepts whatever asset carries the name,
  // instead of the default T::kAssetType.
  return Engine::Handle<Engine::Object>(Find<Engine::Object>(filePath, Engine::AssetType::Any));
}

std::vector<Engine::Handle<Engine::Object>> SourceAssetLoads::LoadAllAssets(const std::string& filePath) {
  std::vector<Engine::Handle<Engine::Object>> objects;
  // A bundle that does not open gives an empty list, as does a bundle without assets.
  if (Engine::AssetBundle* bundle = Locate(filePath).bundle) {
    for (Engine::Object* object : bundle->LoadAllAssets()) objects.emplace_back(object);
  }
  return objects;
}

Engine::Handle<Engine::AssetBundle> SourceAssetLoads::LoadBundle(const std::string& filePath) {
  // Checks the bundle alone, not the asset name: a path whose bundle opens succeeds even if no
  // such asset is in it.
  return Engine::Handle<Engine::AssetBundle>(Locate(filePath).bundle);
}

std::shared_ptr<AssetBundleLoadAssetOperation> SourceAssetLoads::LoadAsset(const std::string& filePath,
                                                                           Engine::AssetType type) {
  // The caller gets an operation in either case; a failed lookup shows as a null asset inside it,
  // not as a null operation.
  return std::make_shared<AssetBundleLoadAssetOperationSimulation>(Find<Engine::Object>(filePath, type));
}

std::shared_ptr<AssetBundleLoadGameObjectOperationBase> SourceAssetLoads::LoadGameObject(
    const std::string& filePath) {
  // No type argument is needed, as Find takes it from GameObjectTemplate::kAssetType.
  return std::make_shared<AssetBundleLoadGameObjectOperationSimulate>(
      Find<Engine::GameObjectTemplate>(filePath));
}

std::shared_ptr<AssetBundleLoadSpriteOperationBase> SourceAssetLoads::LoadSprite(
    const std::string& filePath, const std::string& spriteName) {
  // As the real sprite load: the sub-sprite whose lower-cased name is the lower-cased sprite name.
  Engine::Sprite* sprite = nullptr;
  const Located located = Locate(filePath);
  // Skipped when the bundle is missing, since Open has already reported that; the line below is
  // for a bundle that opened but lacks the sprite.
  if (located.bundle != nullptr) {
    for (Engine::Object* object :
         located.bundle->LoadAssetWithSubAssets(located.assetName, Engine::AssetType::Sprite)) {
      auto* candidate = dynamic_cast<Engine::Sprite*>(object);
      // "Icon_0" also matches a request for "icon_0". The first match ends the search, so of names
      // differing just in case the earlier sub-sprite is returned.
      if (candidate != nullptr && Engine::Ascii::EqualsIgnoreCase(candidate->GetName(), spriteName)) {
        sprite = candidate;
        break;
      }
    }
    if (sprite == nullptr) {
      Engine::Console::Error(fmt::format("no source asset for '{}' in {}: {} has no sprite named {}",
                                         filePath, SourceAssetFolder::Folder(), located.assetName,
                                         spriteName));
    }
  }
  return std::make_shared<AssetBundleLoadSpriteOperationSimulate>(sprite);
}

std::shared_ptr<AssetBundleLoadTextAssetOperationBase> SourceAssetLoads::LoadTextAsset(
    const std::string& filePath) {
  // Stays null unless a text asset is found, and a null buffer is how the operation carries the
  // failure.
  std::shared_ptr<LuaStringBuffer> buffer;
  const Located located = Locate(filePath);
  if (located.bundle != nullptr) {
    // For asset name "cfg" this is "cfg.bytes" if the bundle holds it, otherwise "cfg". The
    // TextAsset type passed below keeps the bare name from matching, say, an image called cfg.
    const std::string name = TextAssetLoadName(*located.bundle, located.assetName + ".bytes");
    if (auto* text =
            dynamic_cast<Engine::TextAsset*>(located.bundle->LoadAsset(name, Engine::AssetType::TextAsset))) {
      // The bytes are copied, so the buffer does not depend on the text asset or its bundle
      // staying loaded.
      buffer = std::make_shared<LuaStringBuffer>(
          std::vector<std::uint8_t>(text->bytes().begin(), text->bytes().end()));
    } else {
      Engine::Console::Error(
          fmt::format("no source asset for '{}' in {}: its bundle has no text asset {}.bytes "
                      "or {}.<text extension>",
                      filePath, SourceAssetFolder::Folder(), located.assetName, located.assetName));
    }
  }
  return std::make_shared<AssetBundleLoadTextAssetOperationSimulate>(std::move(buffer));
}

std::shared_ptr<AssetBundleLoadAudioClipOperationBase> SourceAssetLoads::LoadAudioClip(
    const std::string& filePath) {
  // Lookup, type check and error line come from Find; a clip that is not found is passed on as
  // null.
  return std::make_shared<AssetBundleLoadAudioClipOperationSimulate>(Find<Engine::AudioClip>(filePath));
}

std::shared_ptr<AssetBundleLoadShaderOperationBase> SourceAssetLoads::LoadShader(
    const std::string& filePath) {
  return std::make_shared<AssetBundleLoadShaderOperationSimulate>(Find<Engine::Shader>(filePath));
}

}  // namespace HarlGame::AssetBundles
