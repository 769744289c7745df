#pragma once
// Simulated load operations: each wraps an object that is already at hand and answers like a finished load,
// without any bundle. Update always returns false. The typed ones (game object, sprite, text asset, audio
// clip, shader) answer IsDone false to their first five polls and true from the sixth on (every poll counts,
// through IsDone, isDone or MoveNext), with progress 1 throughout; the generic one and the level one are
// done at once. Nothing in the host creates them; they stand in for real loads where content comes from
// elsewhere. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "assets/AssetBundleLoadOperation.h"
#include "assets/SceneRequest.h"

namespace HarlGame::AssetBundles {

// The poll counter of the typed simulated operations.
struct SimulatedPolls {
  std::int32_t waitingIndex = 0;
  bool Poll() { return ++waitingIndex > 5; }
};

// Starts the scene load at once, without a bundle (additive, or single with activation).
class AssetBundleLoadLevelSimulationOperation final : public AssetBundleLoadOperation {
 public:
  AssetBundleLoadLevelSimulationOperation(const std::string& assetBundleName, std::string levelName,
                                          bool isAdditive);
  bool Update() override { return false; }
  bool IsDone() override { return !m_Operation || m_Operation->IsDone(); }
  float progress() override { return m_Operation ? m_Operation->progress() : 0.0f; }

 private:
  std::shared_ptr<SceneRequest> m_Operation;
};

class AssetBundleLoadAssetOperationSimulation final : public AssetBundleLoadAssetOperation {
 public:
  explicit AssetBundleLoadAssetOperationSimulation(Engine::Object* simulatedObject)
      : m_SimulatedObject(simulatedObject) {}
  bool Update() override { return false; }
  bool IsDone() override { return true; }
  float progress() override { return 1.0f; }

 protected:
  Engine::Object* GetAssetObject() override { return m_SimulatedObject.Get(); }

 private:
  Engine::Handle<Engine::Object> m_SimulatedObject;
};

class AssetBundleLoadGameObjectOperationSimulate final : public AssetBundleLoadGameObjectOperationBase {
 public:
  explicit AssetBundleLoadGameObjectOperationSimulate(Engine::GameObjectTemplate* go) : m_Go(go) {}
  bool Update() override { return false; }
  bool IsDone() override { return m_Polls.Poll(); }
  float progress() override { return 1.0f; }
  Engine::Handle<Engine::GameObjectTemplate> asset() override { return m_Go; }

 private:
  Engine::Handle<Engine::GameObjectTemplate> m_Go;
  SimulatedPolls m_Polls;
};

class AssetBundleLoadSpriteOperationSimulate final : public AssetBundleLoadSpriteOperationBase {
 public:
  explicit AssetBundleLoadSpriteOperationSimulate(Engine::Sprite* sp) : m_Sprite(sp) {}
  bool Update() override { return false; }
  bool IsDone() override { return m_Polls.Poll(); }
  float progress() override { return 1.0f; }
  Engine::Handle<Engine::Sprite> asset() override { return m_Sprite; }

 private:
  Engine::Handle<Engine::Sprite> m_Sprite;
  SimulatedPolls m_Polls;
};

class AssetBundleLoadTextAssetOperationSimulate final : public AssetBundleLoadTextAssetOperationBase {
 public:
  explicit AssetBundleLoadTextAssetOperationSimulate(std::shared_ptr<LuaStringBuffer> buff)
      : m_Buff(std::move(buff)) {}
  bool Update() override { return false; }
  bool IsDone() override { return m_Polls.Poll(); }
  float progress() override { return 1.0f; }
  std::shared_ptr<LuaStringBuffer> asset() override { return m_Buff; }

 private:
  std::shared_ptr<LuaStringBuffer> m_Buff;
  SimulatedPolls m_Polls;
};

class AssetBundleLoadAudioClipOperationSimulate final : public AssetBundleLoadAudioClipOperationBase {
 public:
  explicit AssetBundleLoadAudioClipOperationSimulate(Engine::AudioClip* audio) : mAudio(audio) {}
  bool Update() override { return false; }
  bool IsDone() override { return m_Polls.Poll(); }
  float progress() override { return 1.0f; }
  Engine::Handle<Engine::AudioClip> asset() override { return mAudio; }

 private:
  Engine::Handle<Engine::AudioClip> mAudio;
  SimulatedPolls m_Polls;
};

class AssetBundleLoadShaderOperationSimulate final : public AssetBundleLoadShaderOperationBase {
 public:
  explicit AssetBundleLoadShaderOperationSimulate(Engine::Shader* shader) : mShader(shader) {}
  bool Update() override { return false; }
  bool IsDone() override { return m_Polls.Poll(); }
  float progress() override { return 1.0f; }
  Engine::Handle<Engine::Shader> asset() override { return mShader; }

 private:
  Engine::Handle<Engine::Shader> mShader;
  SimulatedPolls m_Polls;
};

}  // namespace HarlGame::AssetBundles
