#pragma once
// Scenes: ordered lists of root objects. One scene is active (new objects go there); the persistent scene
// holds objects marked DontDestroyOnLoad and is never unloaded by a scene change. Scenes are loaded by name
// from registered builders (the host's boot scenes, scenes stored in bundles). Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SceneInternal.h"

namespace Engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
 public:
  const std::string& Name() const { return m_name; }
  int Handle() const { return m_handle; }
  bool IsLoaded() const { return m_loaded; }
  // Root objects in order, destroyed ones excluded.
  std::vector<GameObject*> RootObjects() const;
  int RootCount() const { return static_cast<int>(RootObjects().size()); }

 private:
  friend class SceneManager;
  friend class GameObject;
  friend class Transform;
  friend void SceneInternal::AddRoot(Scene*, GameObject*);
  friend void SceneInternal::RemoveRoot(Scene*, GameObject*);
  Scene(std::string name, int handle) : m_name(std::move(name)), m_handle(handle) {}

  std::string m_name;
  int m_handle;
  bool m_loaded = true;
  std::vector<GameObject*> m_roots;
};

class SceneManager {
 public:
  // Fills a newly created scene with its objects.
  using SceneBuilder = std::function<void(Scene&)>;

  static Scene* GetActiveScene();  // creates an empty "Untitled" scene when none is loaded
  static bool SetActiveScene(Scene* scene);
  static Scene* CreateScene(std::string name);
  static Scene* GetSceneByName(std::string_view name);
  static std::vector<Scene*> LoadedScenes();  // the persistent scene excluded
  static Scene* PersistentScene();

  static void RegisterSceneBuilder(std::string name, SceneBuilder builder);
  static void UnregisterSceneBuilder(std::string_view name);
  static bool HasSceneBuilder(std::string_view name);
  // Single: unloads every loaded scene first. The new scene becomes active. Null when no builder has
  // that name.
  static Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  // Destroys the scene's objects at once and removes it. False for the persistent scene or an unknown one.
  static bool UnloadScene(Scene* scene);

  // Moves a root object (or the root of the given object) into the persistent scene.
  static void DontDestroyOnLoad(GameObject* object);

  // Unloads everything, the persistent scene included (shutdown, test isolation).
  static void UnloadAll();
  // Forgets the registered builders too.
  static void Reset();
};

}  // namespace Engine
