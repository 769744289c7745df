#pragma once
// A snapshot of the engine clock taken at the start of a frame, readable without calling the engine.
// Whoever uses it calls StartFrame once per frame. Main thread only.
namespace HarlGame::Core {

class GameTime {
 public:
  static void StartFrame();
  static float realtimeSinceStartup();  // read live

  static inline float time = 0.0f;
  static inline float deltaTime = 0.0f;
  static inline float unscaledTime = 0.0f;
  static inline float quickRealTime = 0.0f;
  static inline int frameCount = 0;
};

}  // namespace HarlGame::Core
