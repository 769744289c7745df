/*
 * Hands out one cached root transform, building a new root object exempt from scene unloading
 * whenever the cached handle tests false.
 */
#include "core/BehhaviourRoot.h"

#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace HarlGame::Core {

Engine::Transform* BehhaviourRoot::GetRootGo() {
  if (!m_goRootTrans) {
    auto* root = Engine::GameObject::Create("__inst_root");
    Engine::SceneManager::DontDestroyOnLoad(root);
    m_goRootTrans = root->GetTransform();
  }
  return m_goRootTrans.Get();
}

}  // namespace HarlGame::Core
