// Every script-visible member of the asset-bundle subsystem, in one place. Scripts receive operations as
// their family type (what the resource manager returns); the concrete operation classes stay hidden.
#include "assets/RegisterAssets.h"

#include "assets/AssetBundleLoadOperation.h"
#include "assets/LuaStringBuffer.h"
#include "assets/ResourceManager.h"
#include "binding/Class.h"
#include "engine/GameObject.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BehaviourTreeAsset.h"
#include "engine/assets/Font.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"

namespace HarlGame {

namespace {

using namespace AssetBundles;

// The engine asset types the operations hand out, with what a script needs of each.
void RegisterEngineAssets(Binding::LuaState& lua) {
  // The text is copied into a std::string, so the value handed to a script does not depend on the
  // asset's own storage.
  Binding::Class<Engine::TextAsset>(lua, "Engine.TextAsset")
      .Property("name", [](const Engine::TextAsset& self) { return self.GetName(); })
      .Property("text", [](const Engine::TextAsset& self) { return std::string(self.text()); })
      .Property("bytes", [](const Engine::TextAsset& self) {
        // Copies the whole content on every read of the property. A script that needs the bytes
        // more than once should keep the first result.
        const auto bytes = self.bytes();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
      });
  // The base of 2D and render textures (the renderer's registration adds render textures).
  Binding::Class<Engine::Texture>(lua, "Engine.Texture")
      .Base<Engine::Object>()
      .Property("name", [](const Engine::Texture& self) { return self.GetName(); })
      .Property("width", &Engine::Texture::width)
      .Property("height", &Engine::Texture::height);
  // Adds no members of its own. Name, width and height come from Engine.Texture, which is
  // registered just before it as the base.
  Binding::Class<Engine::Texture2D>(lua, "Engine.Texture2D").Base<Engine::Texture>();
  Binding::Class<Engine::Sprite>(lua, "Engine.Sprite")
      .Base<Engine::Object>()
      .Property("name", [](const Engine::Sprite& self) { return self.GetName(); })
      .Property("texture", [](const Engine::Sprite& self) { return self.texture(); });
  // Instantiate is registered twice under one name, once without arguments and once with a parent
  // transform, so scripts have both forms.
  Binding::Class<Engine::GameObjectTemplate>(lua, "Engine.GameObjectTemplate")
      .Property("name", [](const Engine::GameObjectTemplate& self) { return self.GetName(); })
      .Method("Instantiate", [](Engine::GameObjectTemplate& self) { return self.Instantiate(); })
      .Method("Instantiate", [](Engine::GameObjectTemplate& self, Engine::Transform* parent) {
        return self.Instantiate(parent);
      });
  Binding::Class<Engine::AudioClip>(lua, "Engine.AudioClip")
      .Property("name", [](const Engine::AudioClip& self) { return self.GetName(); })
      .Property("length", &Engine::AudioClip::length)
      .Property("samples", &Engine::AudioClip::samples)
      .Property("channels", &Engine::AudioClip::channels)
      .Property("frequency", &Engine::AudioClip::frequency);
  Binding::Class<Engine::Shader>(lua, "Engine.Shader")
      .Base<Engine::Object>()
      .Property("name", [](const Engine::Shader& self) { return self.GetName(); });
  // As with a text asset's text, the shader name is turned into a string of its own before it goes
  // to the script.
  Binding::Class<Engine::Material>(lua, "Engine.Material")
      .Base<Engine::Object>()
      .Property("name", [](const Engine::Material& self) { return self.GetName(); })
      .Property("shaderName", [](const Engine::Material& self) { return std::string(self.shaderName()); });
  Binding::Class<Engine::Font>(lua, "Engine.Font").Property("name", [](const Engine::Font& self) {
    return self.GetName();
  });
  Binding::Class<Engine::BehaviourTreeAsset>(lua, "Engine.BehaviourTreeAsset")
      .Property("name", [](const Engine::BehaviourTreeAsset& self) { return self.GetName(); });
}

// Registers one typed operation family: the members of the common base plus an "asset" property.
// Family must derive from AssetBundleLoadOperation and have an asset() method; the lambda's return
// type follows that method, so each family hands out its own asset type.
template <class Family>
void RegisterOperationFamily(Binding::LuaState& lua, const char* name) {
  // The word "template" is required before Base because the class type depends on Family; without
  // it the compiler would read the "<" as a comparison.
  Binding::Class<Family>(lua, name).template Base<AssetBundleLoadOperation>().Property(
      "asset", [](Family& self) { return self.asset(); });
}

// Registers the common operation type first and then the families that name it as their base. Keep
// that order when adding a family.
void RegisterOperations(Binding::LuaState& lua) {
  // "IsDone" is a method and "isDone" a property. The names differ only in the case of one letter,
  // and scripts can use either, so neither can be dropped or renamed without checking the scripts.
  Binding::Class<AssetBundleLoadOperation>(lua, "HarlGame.AssetBundles.AssetBundleLoadOperation")
      .Method("MoveNext", &AssetBundleLoadOperation::MoveNext)
      .Method("Reset", &AssetBundleLoadOperation::Reset)
      .Method("Update", &AssetBundleLoadOperation::Update)
      .Method("IsDone", &AssetBundleLoadOperation::IsDone)
      .Property("Current", &AssetBundleLoadOperation::Current)
      .Property("isDone", &AssetBundleLoadOperation::isDone)
      .Property("progress", &AssetBundleLoadOperation::progress);
  // Written out instead of using RegisterOperationFamily because the asset is read here through
  // GetAsset with a type argument. Scripts get it as a plain Engine::Object; the typed getters of
  // the resource manager below read the same operation as a template, behaviour tree, material or
  // font.
  Binding::Class<AssetBundleLoadAssetOperation>(lua, "HarlGame.AssetBundles.AssetBundleLoadAssetOperation")
      .Base<AssetBundleLoadOperation>()
      .Property("asset", [](AssetBundleLoadAssetOperation& self) { return self.GetAsset<Engine::Object>(); });
  RegisterOperationFamily<AssetBundleLoadGameObjectOperationBase>(
      lua, "HarlGame.AssetBundles.AssetBundleLoadGameObjectOperationBase");
  RegisterOperationFamily<AssetBundleLoadSpriteOperationBase>(
      lua, "HarlGame.AssetBundles.AssetBundleLoadSpriteOperationBase");
  RegisterOperationFamily<AssetBundleLoadTextAssetOperationBase>(
      lua, "HarlGame.AssetBundles.AssetBundleLoadTextAssetOperationBase");
  RegisterOperationFamily<AssetBundleLoadAudioClipOperationBase>(
      lua, "HarlGame.AssetBundles.AssetBundleLoadAudioClipOperationBase");
  RegisterOperationFamily<AssetBundleLoadShaderOperationBase>(
      lua, "HarlGame.AssetBundles.AssetBundleLoadShaderOperationBase");
  // Scripts can build a buffer from a byte array only. The constructor that takes a native address
  // and a length is left out of the script surface.
  Binding::Class<LuaStringBuffer>(lua, "HarlGame.LuaStringBuffer")
      .Constructor<std::vector<std::uint8_t>>()
      .Field("buffer", &LuaStringBuffer::buffer);
}

// Exposes the resource manager under the names that scripts call. Most entries bind the C++ method
// directly; a lambda stands in where a script argument needs converting or checking first.
void RegisterResourceManager(Binding::LuaState& lua) {
  Binding::Class<ResourceManager>(lua, "HarlGame.ResourceManager")
      .Singleton([] { return ResourceManager::instance(); })
      .Method("Init", &ResourceManager::Init)
      .Method("Update", &ResourceManager::Update)
      .Method("LoadLevelAsync", &ResourceManager::LoadLevelAsync)
      .Method("LoadLevel", &ResourceManager::LoadLevel)
      .Method("UnloadLevel", &ResourceManager::UnloadLevel)
      .Method("LoadMainAssetSync", &ResourceManager::LoadMainAssetSync)
      .Method("LoadAllAssetSync", &ResourceManager::LoadAllAssetSync)
      .Method("LoadAssetBundle", &ResourceManager::LoadAssetBundle)
      .Method("LoadAssetAsync",
              [](ResourceManager& self, const std::string& path, const std::string& typeName) {
                // Scripts name the asset type as text. An unknown name raises an error before the
                // resource manager is called, so no bundle has been requested and nothing needs to
                // be given back.
                const auto type = Engine::AssetTypeFromName(typeName);
                if (!type)
                  throw Engine::ArgumentError("LoadAssetAsync: unknown asset type '" + typeName + "'");
                return self.LoadAssetAsync(path, *type);
              })
      .Method("LoadGameObjectAsync", &ResourceManager::LoadGameObjectAsync)
      .Method("LoadSpriteAsync", &ResourceManager::LoadSpriteAsync)
      .Method("LoadTextAssetAsync", &ResourceManager::LoadTextAssetAsync)
      .Method("LoadAudioClipAsync", &ResourceManager::LoadAudioClipAsync)
      .Method("LoadShaderAsync", &ResourceManager::LoadShaderAsync)
      .Method("UnloadRes", &ResourceManager::UnloadRes)
      .Method("ClearUnusedRes", &ResourceManager::ClearUnusedRes)
      .Method("DumpAssetBundleInfo", &ResourceManager::DumpAssetBundleInfo)
      .Method("DumpResAssetbundleLoad", &ResourceManager::DumpResAssetbundleLoad)
      .Method("GetGameObjectAsset",
              [](ResourceManager& self, AssetBundleLoadAssetOperation* op) {
                // The operation arrives as a pointer, so a call without one yields an empty handle
                // instead of dereferencing null. The three getters below follow the same rule,
                // each with its own asset type.
                return op ? self.GetGameObjectAsset(*op) : Engine::Handle<Engine::GameObjectTemplate>();
              })
      .Method("GetExternalBehaviorAsset",
              [](ResourceManager& self, AssetBundleLoadAssetOperation* op) {
                return op ? self.GetExternalBehaviorAsset(*op) : Engine::Handle<Engine::BehaviourTreeAsset>();
              })
      .Method("GetMaterialAsset",
              [](ResourceManager& self, AssetBundleLoadAssetOperation* op) {
                return op ? self.GetMaterialAsset(*op) : Engine::Handle<Engine::Material>();
              })
      .Method("GeFontAsset", [](ResourceManager& self, AssetBundleLoadAssetOperation* op) {
        // The script name has the same spelling as the C++ method, "GeFontAsset". Scripts find it
        // by this exact text, so changing it here breaks their calls.
        return op ? self.GeFontAsset(*op) : Engine::Handle<Engine::Font>();
      });
}

}  // namespace

// Goes from the values to their users: the asset types, then the operations that hand them out,
// then the manager that returns the operations. A new asset type belongs in the first step and a
// new family in the second.
void RegisterAssetsForLua(Binding::LuaState& lua) {
  RegisterEngineAssets(lua);
  RegisterOperations(lua);
  RegisterResourceManager(lua);
}

}  // namespace HarlGame
