#pragma once
// The persistent parent of every component singleton: a scene object "__inst_root" that survives scene
// changes, made again if it was destroyed. Main thread only.
#include "engine/Object.h"
#include "engine/Transform.h"

namespace HarlGame::Core {

// Spelled with two h, as the scripts name it: not a typo to fix.
class BehhaviourRoot {
 public:
  static Engine::Transform* GetRootGo();

 private:
  static inline Engine::Handle<Engine::Transform> m_goRootTrans;
};

}  // namespace HarlGame::Core
