/*
 * Turns load and unload requests into operations on one shared queue, which a step installed in
 * the frame loop drains through Process. The caller and the queue share each operation, so the
 * caller can watch its progress or hold back activation while it waits. Scenes are passed around
 * as handles and looked up again at each use, so a listener or caller never keeps a raw pointer.
 * The queue and the three events live in a single static state, and the same installed stage also
 * clears them.
 */
#include "engine/scene/SceneLoader.h"

#include <deque>

#include "engine/Console.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"

namespace Engine {

namespace {

// Requests still waiting, oldest first, and the listeners told about their results.
struct LoaderState {
  std::deque<std::shared_ptr<SceneLoadOperation>> queue;
  Event<SceneRef, LoadSceneMode> loaded;
  Event<SceneRef> unloaded;
  Event<SceneRef, SceneRef> activeChanged;
};

LoaderState& State() {
  static LoaderState state;
  return state;
}

// The active scene without making an empty one when nothing is loaded.
SceneRef CurrentActive() {
  return SceneManager::LoadedScenes().empty() ? SceneRef{} : RefOf(SceneManager::GetActiveScene());
}

// The static initialiser runs once, so calling this from every request installs the stage only the
// first time. The second callback empties the shared state; an operation still queued then is
// dropped without ever being marked done.
void InstallFrameStep() {
  static const bool installed = [] {
    FrameLoop::InstallStage(
        FrameStage::Input, "scene loads", [] { SceneLoader::Process(); },
        [] {
          LoaderState& state = State();
          state.queue.clear();
          state.loaded.RemoveAllListeners();
          state.unloaded.RemoveAllListeners();
          state.activeChanged.RemoveAllListeners();
        });
    return true;
  }();
  (void)installed;
}

}  // namespace

// Searches the loaded scenes first; handle 0 falls back to the persistent scene, while the default
// handle -1 gives null when no loaded scene carries it.
Scene* SceneRef::Get() const {
  for (Scene* scene : SceneManager::LoadedScenes()) {
    if (scene->Handle() == handle) return scene;
  }
  return handle == 0 ? SceneManager::PersistentScene() : nullptr;
}

std::string SceneRef::name() const {
  const Scene* scene = Get();
  return scene != nullptr ? scene->Name() : std::string();
}

int SceneRef::rootCount() const {
  const Scene* scene = Get();
  return scene != nullptr ? scene->RootCount() : 0;
}

std::vector<GameObject*> SceneRef::GetRootGameObjects() const {
  const Scene* scene = Get();
  return scene != nullptr ? scene->RootObjects() : std::vector<GameObject*>{};
}

SceneRef RefOf(const Scene* scene) {
  return scene != nullptr ? SceneRef{scene->Handle()} : SceneRef{};
}

// The returned operation is dropped here, so no caller can turn allowSceneActivation off and the
// request cannot hold up the queue.
void SceneLoader::LoadScene(std::string name, LoadSceneMode mode) {
  LoadSceneAsync(std::move(name), mode);
}

std::shared_ptr<SceneLoadOperation> SceneLoader::LoadSceneAsync(std::string name, LoadSceneMode mode) {
  InstallFrameStep();
  std::shared_ptr<SceneLoadOperation> operation(new SceneLoadOperation());
  operation->m_name = std::move(name);
  operation->m_mode = mode;
  State().queue.push_back(operation);
  return operation;
}

std::shared_ptr<SceneLoadOperation> SceneLoader::UnloadSceneAsync(std::string name) {
  InstallFrameStep();
  std::shared_ptr<SceneLoadOperation> operation(new SceneLoadOperation());
  operation->m_name = std::move(name);
  operation->m_unload = true;
  State().queue.push_back(operation);
  return operation;
}

void SceneLoader::Process() {
  auto& queue = State().queue;
  while (!queue.empty()) {
    // A copy of the pointer, not a reference: pop_front destroys the queue's own element, and the
    // caller may have let go of the operation already.
    const std::shared_ptr<SceneLoadOperation> operation = queue.front();
    if (operation->m_unload) {
      queue.pop_front();
      Scene* scene = SceneManager::GetSceneByName(operation->m_name);
      // Taken before the unload, because listeners need the handle once the scene itself is gone.
      const SceneRef ref = RefOf(scene);
      if (scene == nullptr || !SceneManager::UnloadScene(scene)) {
        Console::Error("Cannot unload the scene '" + operation->m_name + "': no loaded scene has that name");
      } else {
        State().unloaded.Invoke(ref);
      }
      operation->m_progress = 1.0f;
      operation->m_done = true;
      continue;
    }
    if (!operation->allowSceneActivation) {
      operation->m_progress = 0.9f;  // ready; everything queued after it waits too
      // The operation stays at the front, so the next call to Process looks at the flag again.
      return;
    }
    queue.pop_front();
    // Read before the load, since a single load replaces the scene that is active now.
    const SceneRef before = CurrentActive();
    Scene* scene = SceneManager::LoadScene(operation->m_name, operation->m_mode);
    // Marked finished before any event fires and also when the load fails, so code waiting on the
    // operation is always released.
    operation->m_progress = 1.0f;
    operation->m_done = true;
    if (scene == nullptr) {
      Console::Error("Cannot load the scene '" + operation->m_name +
                     "': no open bundle or boot scene provides it");
      continue;
    }
    operation->m_scene = RefOf(scene);
    if (operation->m_mode == LoadSceneMode::Additive) {
      // With nothing loaded beforehand, `before` holds handle -1 and resolves to null, so the new
      // scene becomes the active one.
      SceneManager::SetActiveScene(before.Get() != nullptr ? before.Get()
                                                           : scene);  // additive keeps the active one
    }
    const SceneRef after = CurrentActive();
    if (!(after == before)) State().activeChanged.Invoke(before, after);
    State().loaded.Invoke(operation->m_scene, operation->m_mode);
  }
}

SceneRef SceneLoader::GetActiveScene() {
  return RefOf(SceneManager::GetActiveScene());
}

// Takes effect at once rather than through the queue. Choosing the scene that is already active
// succeeds without firing the event.
bool SceneLoader::SetActiveScene(SceneRef scene) {
  const SceneRef before = CurrentActive();
  Scene* target = scene.Get();
  if (target == nullptr || !SceneManager::SetActiveScene(target)) return false;
  if (!(before == scene)) State().activeChanged.Invoke(before, scene);
  return true;
}

SceneRef SceneLoader::GetSceneByName(const std::string& name) {
  return RefOf(SceneManager::GetSceneByName(name));
}

SceneRef SceneLoader::GetSceneAt(int index) {
  const std::vector<Scene*> scenes = SceneManager::LoadedScenes();
  // An index out of range gives a default reference, which is not valid.
  if (index < 0 || index >= static_cast<int>(scenes.size())) return {};
  return RefOf(scenes[static_cast<std::size_t>(index)]);
}

int SceneLoader::sceneCount() {
  return static_cast<int>(SceneManager::LoadedScenes().size());
}

Event<SceneRef, LoadSceneMode>& SceneLoader::sceneLoaded() {
  return State().loaded;
}

Event<SceneRef>& SceneLoader::sceneUnloaded() {
  return State().unloaded;
}

Event<SceneRef, SceneRef>& SceneLoader::activeSceneChanged() {
  return State().activeChanged;
}

}  // namespace Engine
