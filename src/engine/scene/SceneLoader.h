#pragma once
// Scene loads and unloads as the scripts and the bundle manager ask for them: by name, from any scene the
// engine can build (a boot scene, a scene of an open bundle), single (replacing every loaded scene) or
// additive, synchronous or asynchronous.
//
// Nothing is built or removed while behaviours run: requests queue and are carried out, in order, at the
// start of a frame (after the input stage, before the start step), so a loaded scene's behaviours start
// and update in that same frame. A synchronous load is such a request with activation allowed.
// An asynchronous load reports progress 0 until its frame comes, then 0.9 while `allowSceneActivation` is
// false (and holds back every request queued after it), then builds the scene: progress 1, done. A load
// of a name nothing provides, or an unload of a scene not loaded, completes with nothing done and an
// error on the console. After a build, sceneLoaded(scene, mode) fires (a single load makes the scene
// active, and activeSceneChanged fires first); after an unload, sceneUnloaded(scene) fires.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Scene.h"
#include "engine/assets/Asset.h"

namespace Engine {

// A scene as a value: the scene's handle, resolved on every use, so a kept reference to an unloaded scene
// is simply not valid.
struct SceneRef {
  int handle = -1;
  Scene* Get() const;
  bool IsValid() const { return Get() != nullptr; }
  std::string name() const;
  bool isLoaded() const { return IsValid(); }
  int rootCount() const;
  std::vector<GameObject*> GetRootGameObjects() const;
  bool operator==(const SceneRef&) const = default;
};

SceneRef RefOf(const Scene* scene);

class SceneLoadOperation final : public AsyncOperation {
 public:
  bool IsDone() const override { return m_done; }
  float progress() const override { return m_progress; }
  bool allowSceneActivation = true;
  // The scene built (invalid before, and for a failed load or an unload).
  SceneRef scene() const { return m_scene; }

 private:
  friend class SceneLoader;
  SceneLoadOperation() = default;
  std::string m_name;
  LoadSceneMode m_mode = LoadSceneMode::Single;
  bool m_unload = false;
  bool m_done = false;
  float m_progress = 0.0f;
  SceneRef m_scene;
};

class SceneLoader {
 public:
  static void LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string name,
                                                            LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<SceneLoadOperation> UnloadSceneAsync(std::string name);

  static SceneRef GetActiveScene();
  static bool SetActiveScene(SceneRef scene);
  static SceneRef GetSceneByName(const std::string& name);
  static SceneRef GetSceneAt(int index);  // loaded scenes in load order
  static int sceneCount();

  static Event<SceneRef, LoadSceneMode>& sceneLoaded();
  static Event<SceneRef>& sceneUnloaded();
  static Event<SceneRef, SceneRef>& activeSceneChanged();

  // Carries out the queued requests (the frame step; tests may call it).
  static void Process();
};

}  // namespace Engine
