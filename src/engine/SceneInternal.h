#pragma once
// Root-list bookkeeping shared by the scene graph's own files; not part of the engine's public surface.
namespace Engine {
class Scene;
class GameObject;
namespace SceneInternal {
void AddRoot(Scene* scene, GameObject* object);
void RemoveRoot(Scene* scene, GameObject* object);
}  // namespace SceneInternal
}  // namespace Engine
