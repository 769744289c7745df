#pragma once
// The boot scene's entry component. When it starts (once) it sets 30 frames per second and no screen
// sleep, then runs the start-up sequence InitApps:
//   install the log handler -> AppConst::Init -> host configuration -> GameApp::Init (registers the logic
//   systems unless the download panel is up) -> create the resource manager -> initialise the SDK bridge ->
//   MiniGameConfig.
// The resource manager and the SDK bridge live in higher layers; the host executable supplies those two
// steps. An error raised by a step ends the sequence there (the engine reports it). Main thread only.
#include <functional>

#include "engine/Component.h"

namespace HarlGame {

class GameMain : public Engine::Behaviour {
 public:
  const char* TypeName() const override { return "GameMain"; }

  struct StartupSteps {
    std::function<void()> applyConfiguration;  // right after AppConst::Init (host configuration overrides)
    std::function<void()> createResourceManager;
    std::function<void()> initSdkManager;
  };
  static void SetStartupSteps(StartupSteps steps);

  void OnStart() override;
  // True once a start-up sequence has ended with an error (the host exits with a failure then).
  static bool StartupFailed() { return s_failed; }
  static void ClearStartupFailure() { s_failed = false; }

 private:
  void InitApps();
  static inline StartupSteps s_steps;
  static inline bool s_failed = false;
};

}  // namespace HarlGame
