/*
 * Brings the host up: OnStart sets frame rate and sleep behaviour, then InitApps runs the start-up
 * sequence in a fixed order. The optional steps must be supplied through SetStartupSteps before
 * OnStart; an empty one is skipped.
 */
#include "core/GameMain.h"

#include <memory>

#include "core/AppConst.h"
#include "core/GameApp.h"
#include "core/LogHandler.h"
#include "core/Logger.h"
#include "core/MiniGameConfig.h"
#include "engine/Application.h"

namespace HarlGame {

void GameMain::SetStartupSteps(StartupSteps steps) {
  s_steps = std::move(steps);
}

void GameMain::OnStart() {
  Engine::Application::SetTargetFrameRate(30);
  Engine::Screen::SetSleepTimeout(Engine::Screen::NeverSleep);
  try {
    InitApps();
  } catch (...) {
    s_failed = true;
    throw;  // the engine reports it and keeps running
  }
}

void GameMain::InitApps() {
  // Installed first so that log lines from the later steps already reach this handler.
  Core::Logger::SetLogHandler(std::make_shared<Core::LogHandler>());
  AppConst::Init(Engine::Application::platform() == Engine::RuntimePlatform::WindowsEditor);
  // Comes before GameApp's Init because that may run every system's OnInit at once.
  if (s_steps.applyConfiguration) s_steps.applyConfiguration();
  GameApp::instance()->Init();
  if (s_steps.createResourceManager) s_steps.createResourceManager();
  if (s_steps.initSdkManager) s_steps.initSdkManager();
  MiniGameConfig::Init();
}

}  // namespace HarlGame
