#pragma once
// Asynchronous scene loads and unloads. The engine's scene manager builds and removes scenes at once; a
// request here does it in the routine step of the next frame, so that a load started from a behaviour's
// update (a level operation's step, a script) never replaces or destroys scenes while their behaviours
// are being updated. A single load replaces the loaded scenes and activates the new one as soon as it is
// built.
//
// Failures: a load of a name no open bundle or boot scene provides, or an unload of a scene that is not
// loaded, completes with nothing done and writes an error to the console.
//
// Thread rules: main thread only. A request not yet run when the engine is reset never completes.
#include <memory>
#include <string>

#include "engine/Scene.h"
#include "engine/assets/Asset.h"

namespace HarlGame::AssetBundles {

class SceneRequest final : public Engine::AsyncOperation {
 public:
  static std::shared_ptr<SceneRequest> Load(std::string sceneName, Engine::LoadSceneMode mode);
  static std::shared_ptr<SceneRequest> Unload(std::string sceneName);

  bool IsDone() const override { return *m_done; }
  float progress() const override { return *m_done ? 1.0f : 0.0f; }

 private:
  SceneRequest() = default;

  std::shared_ptr<bool> m_done = std::make_shared<bool>(false);
};

}  // namespace HarlGame::AssetBundles
