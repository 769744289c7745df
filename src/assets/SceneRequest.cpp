#include "assets/SceneRequest.h"

#include <functional>

#include <fmt/format.h>

#include "engine/Console.h"
#include "engine/Routine.h"

namespace HarlGame::AssetBundles {

namespace {

Engine::Routine RunNextFrame(std::shared_ptr<bool> done, std::function<void()> work) {
  co_await Engine::NextFrame{};
  work();
  *done = true;
}

}  // namespace

std::shared_ptr<SceneRequest> SceneRequest::Load(std::string sceneName, Engine::LoadSceneMode mode) {
  std::shared_ptr<SceneRequest> request(new SceneRequest());
  Engine::Routines::Start(RunNextFrame(request->m_done, [name = std::move(sceneName), mode] {
    if (Engine::SceneManager::LoadScene(name, mode) == nullptr) {
      Engine::Console::Error(
          fmt::format("Cannot load the scene '{}': no open bundle or boot scene provides it", name));
    }
  }));
  return request;
}

std::shared_ptr<SceneRequest> SceneRequest::Unload(std::string sceneName) {
  std::shared_ptr<SceneRequest> request(new SceneRequest());
  Engine::Routines::Start(RunNextFrame(request->m_done, [name = std::move(sceneName)] {
    if (!Engine::SceneManager::UnloadScene(Engine::SceneManager::GetSceneByName(name))) {
      Engine::Console::Error(
          fmt::format("Cannot unload the scene '{}': no loaded scene has that name", name));
    }
  }));
  return request;
}

}  // namespace HarlGame::AssetBundles
