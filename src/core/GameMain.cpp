#include "core/GameMain.h"

#include <memory>

#include "core/AppConst.h"
#include "core/GameApp.h"
#include "core/LogHandler.h"
#include "core/Logger.h"
#include "core/MiniGameConfig.h"
#include "engine/Application.h"

namespace HarlGame {

void GameMain::SetStartupSteps(StartupSteps steps) { s_steps = std::move(steps); }

void GameMain::OnStart() {
  Engine::Application::SetTargetFrameRate(30);
  Engine::Screen::SetSleepTimeout(Engine::Screen::NeverSleep);
  InitApps();
}

void GameMain::InitApps() {
  Core::Logger::SetLogHandler(std::make_shared<Core::LogHandler>());
  AppConst::Init(Engine::Application::platform() == Engine::RuntimePlatform::WindowsEditor);
  GameApp::instance()->Init();
  if (s_steps.createResourceManager) s_steps.createResourceManager();
  if (s_steps.initSdkManager) s_steps.initSdkManager();
  MiniGameConfig::Init();
}

}  // namespace HarlGame
