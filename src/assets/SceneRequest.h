#pragma once
// Scene loads and unloads of the bundle manager, carried out by the engine's scene loader: at the start of
// the next frame, never while behaviours are being updated (engine/scene/SceneLoader.h). A single load
// replaces the loaded scenes and activates the new one as soon as it is built.
//
// Failures: a load of a name no open bundle or boot scene provides, or an unload of a scene that is not
// loaded, completes with nothing done and writes an error to the console.
//
// Thread rules: main thread only. A request not yet run when the engine is reset never completes.
#include <memory>
#include <string>

#include "engine/Scene.h"
#include "engine/assets/Asset.h"
#include "engine/scene/SceneLoader.h"

namespace HarlGame::AssetBundles {

class SceneRequest final : public Engine::AsyncOperation {
 public:
  static std::shared_ptr<SceneRequest> Load(std::string sceneName, Engine::LoadSceneMode mode);
  static std::shared_ptr<SceneRequest> Unload(std::string sceneName);

  bool IsDone() const override { return m_operation->IsDone(); }
  float progress() const override { return m_operation->progress(); }

 private:
  explicit SceneRequest(std::shared_ptr<Engine::SceneLoadOperation> operation)
      : m_operation(std::move(operation)) {}

  std::shared_ptr<Engine::SceneLoadOperation> m_operation;
};

}  // namespace HarlGame::AssetBundles
