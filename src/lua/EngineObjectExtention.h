#pragma once
// The null test that treats a destroyed engine object as null. The scripts have it as a method of every
// engine object (obj:IsNull(), added by the binding) and as EngineObjectExtention.IsNull(obj), which also
// takes nil. Main thread only.
#include "engine/Object.h"

namespace HarlGame {

// Spelled "Extention", as the scripts name it: not a typo to fix.
class EngineObjectExtention {
 public:
  static bool IsNull(const Engine::Handle<Engine::Object>& o) { return !o; }
};

}  // namespace HarlGame
