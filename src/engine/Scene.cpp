/*
 * Keeps the loaded scenes and the named builders in one shared state that loading, unloading and
 * lookup all go through. A load finds its builder, clears the loaded list in single mode, then
 * creates, activates and fills a new scene; an unload destroys the root objects before the scene
 * itself is freed. Root lists and the objects' m_scene pointers refer to each other, so AddRoot
 * and RemoveRoot change both together. The persistent scene is held outside the loaded list, so
 * name lookup, activation and UnloadScene do not find it.
 */
#include "engine/Scene.h"

#include <algorithm>
#include <map>

#include "engine/GameObject.h"
#include "engine/SceneInternal.h"

namespace Engine {

namespace {

struct SceneState {
  std::vector<std::unique_ptr<Scene>> loaded;
  std::unique_ptr<Scene> persistent;
  // Borrowed from loaded; UnloadScene moves it to the first remaining scene, or to null when none
  // is left.
  Scene* active = nullptr;
  // Only counts up, even across Reset, so loaded scenes do not share a handle; 0 belongs to the
  // persistent scene.
  int nextHandle = 1;
  std::map<std::string, SceneManager::SceneBuilder, std::less<>> builders;
};

SceneState& State() {
  static SceneState state;
  return state;
}

// Takes the list by value because RemoveRoot may edit the scene's own list during destruction.
// Later roots go first.
void DestroyRoots(std::vector<GameObject*> roots) {
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) Object::DestroyImmediate(*it);
}

}  // namespace

std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> roots;
  roots.reserve(m_roots.size());
  for (GameObject* root : m_roots) {
    if (!root->IsDestroyPending()) roots.push_back(root);
  }
  return roots;
}

namespace SceneInternal {
// Does not take the object out of an earlier list; a caller moving a root calls RemoveRoot first,
// as DontDestroyOnLoad does.
void AddRoot(Scene* scene, GameObject* object) {
  scene->m_roots.push_back(object);
  object->m_scene = scene;
}
void RemoveRoot(Scene* scene, GameObject* object) {
  std::erase(scene->m_roots, object);
  if (object->m_scene == scene) object->m_scene = nullptr;
}
}  // namespace SceneInternal

Scene* SceneManager::CreateScene(std::string name) {
  auto& state = State();
  state.loaded.push_back(std::unique_ptr<Scene>(new Scene(std::move(name), state.nextHandle++)));
  Scene* scene = state.loaded.back().get();
  if (state.active == nullptr) state.active = scene;
  return scene;
}

Scene* SceneManager::GetActiveScene() {
  auto& state = State();
  if (state.active == nullptr) state.active = CreateScene("Untitled");
  return state.active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
  auto& state = State();
  const bool known = std::any_of(state.loaded.begin(), state.loaded.end(),
                                 [scene](const auto& entry) { return entry.get() == scene; });
  if (!known) return false;
  state.active = scene;
  return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (const auto& scene : State().loaded) {
    if (scene->Name() == name) return scene.get();
  }
  return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> scenes;
  for (const auto& scene : State().loaded) scenes.push_back(scene.get());
  return scenes;
}

Scene* SceneManager::PersistentScene() {
  auto& state = State();
  if (!state.persistent) state.persistent.reset(new Scene("DontDestroyOnLoad", 0));
  return state.persistent.get();
}

void SceneManager::RegisterSceneBuilder(std::string name, SceneBuilder builder) {
  State().builders[std::move(name)] = std::move(builder);
}

void SceneManager::UnregisterSceneBuilder(std::string_view name) {
  auto& builders = State().builders;
  if (auto it = builders.find(name); it != builders.end()) builders.erase(it);
}

bool SceneManager::HasSceneBuilder(std::string_view name) {
  return State().builders.contains(name);
}

Scene* SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  auto& state = State();
  auto it = state.builders.find(name);
  // Checked before anything is unloaded, so an unknown name leaves the current scenes in place.
  if (it == state.builders.end()) return nullptr;
  SceneBuilder builder = it->second;  // the builder may register or unregister builders
  if (mode == LoadSceneMode::Single) {
    while (!state.loaded.empty()) UnloadScene(state.loaded.front().get());
  }
  Scene* scene = CreateScene(std::string(name));
  // CreateScene activates a scene only when none is active, so an additive load needs this. It
  // precedes the builder so that GetActiveScene already returns the scene being filled.
  state.active = scene;
  builder(*scene);
  return scene;
}

bool SceneManager::UnloadScene(Scene* scene) {
  auto& state = State();
  auto it = std::find_if(state.loaded.begin(), state.loaded.end(),
                         [scene](const auto& entry) { return entry.get() == scene; });
  if (it == state.loaded.end()) return false;
  DestroyRoots(scene->m_roots);
  scene->m_loaded = false;
  // Holds the scene until the function returns; after that the caller's pointer is dangling.
  std::unique_ptr<Scene> owned = std::move(*it);
  state.loaded.erase(it);
  if (state.active == scene) state.active = state.loaded.empty() ? nullptr : state.loaded.front().get();
  return true;
}

void SceneManager::DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr) return;
  GameObject* root = object->GetTransform()->GetRoot()->GetGameObject();
  Scene* persistent = PersistentScene();
  if (root->m_scene == persistent) return;
  if (root->m_scene != nullptr) SceneInternal::RemoveRoot(root->m_scene, root);
  SceneInternal::AddRoot(persistent, root);
}

void SceneManager::UnloadAll() {
  auto& state = State();
  while (!state.loaded.empty()) UnloadScene(state.loaded.back().get());
  // Only the roots are destroyed. The persistent scene object stays, so pointers to it remain
  // valid and it can be filled again.
  if (state.persistent) DestroyRoots(state.persistent->m_roots);
  state.active = nullptr;
}

void SceneManager::Reset() {
  UnloadAll();
  State().builders.clear();
}

}  // namespace Engine
