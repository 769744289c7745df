/*
 * Starts a scene load or unload in the engine's scene loader and wraps the returned operation;
 * plain new is used because make_shared cannot reach the private constructor.
 */
#include "assets/SceneRequest.h"

namespace HarlGame::AssetBundles {

std::shared_ptr<SceneRequest> SceneRequest::Load(std::string sceneName, Engine::LoadSceneMode mode) {
  return std::shared_ptr<SceneRequest>(
      new SceneRequest(Engine::SceneLoader::LoadSceneAsync(std::move(sceneName), mode)));
}

std::shared_ptr<SceneRequest> SceneRequest::Unload(std::string sceneName) {
  return std::shared_ptr<SceneRequest>(
      new SceneRequest(Engine::SceneLoader::UnloadSceneAsync(std::move(sceneName))));
}

}  // namespace HarlGame::AssetBundles
