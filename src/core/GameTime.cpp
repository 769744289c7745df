/*
 * Copies the engine clock into static fields so that all readers within a frame see the same
 * values; quickRealTime stays frozen between StartFrame calls.
 */
#include "core/GameTime.h"

#include "engine/Time.h"

namespace HarlGame::Core {

void GameTime::StartFrame() {
  time = Engine::Time::time();
  deltaTime = Engine::Time::deltaTime();
  quickRealTime = Engine::Time::realtimeSinceStartup();
  frameCount = Engine::Time::frameCount();
  unscaledTime = Engine::Time::unscaledTime();
}

float GameTime::realtimeSinceStartup() {
  return Engine::Time::realtimeSinceStartup();
}

}  // namespace HarlGame::Core
