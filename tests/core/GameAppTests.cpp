/*
 * Drives the application object through simulated frames with recording systems and compares the
 * combined call log with the expected order. The fixture supplies its own systems through
 * factories, Boot builds the scene, and each frame lets the engine loop call the components, which
 * forward to the registered systems. Every system writes "name:event" into one global log, so the
 * order between systems can be checked as well as the order of events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BaseManager.h"
#include "core/FatalError.h"
#include "core/GameApp.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "support/CoreFixture.h"

namespace {

using HarlGame::GameApp;
using HarlGame::Core::IAppLogic;

// Shared by every system and kept between tests, so the fixture clears it before each one.
std::vector<std::string> g_calls;

// All instances have the same class, and error messages carry only that class name. The given name
// tells them apart in the log.
class RecordingSystem : public HarlGame::Core::BaseManager<RecordingSystem> {
 public:
  RecordingSystem() = default;
  RecordingSystem(std::string name, bool initResult) : m_name(std::move(name)), m_initResult(initResult) {}
  // The comma operator records the call first and then yields the configured result, so a failing
  // initialization is logged too.
  bool OnInit() override { return Record("init"), m_initResult; }
  void OnStart() override { Record("start"); }
  void OnUpdate() override {
    Record("update");
    if (onUpdate) onUpdate();
  }
  void OnLateUpdate() override { Record("late"); }
  void OnDestroy() override { Record("destroy"); }
  void OnApplicationQuit() override { Record("quit"); }
  void OnApplicationPause(bool pause) override { Record(pause ? "pause" : "resume"); }
  void OnRoleLogout() override { Record("logout"); }
  std::function<void()> onUpdate;

 private:
  void Record(const char* what) { g_calls.push_back(m_name + ":" + what); }
  std::string m_name = "sys";
  bool m_initResult = true;
};

class GameAppTest : public TestSupport::CoreTest {
 protected:
  // The factories return references to members of this fixture, so the application works on
  // objects it does not own.
  GameAppTest() {
    g_calls.clear();
    GameApp::SetLogicSystems(
        {[this]() -> IAppLogic& { return net; }, [this]() -> IAppLogic& { return lua; }});
  }
  ~GameAppTest() override {
    Engine::FrameLoop::Reset();  // the host component forwards OnDestroy to systems that are still alive
    // The factories capture this and must not be left behind for the next test.
    GameApp::SetLogicSystems({});
  }

  // The boot scene: GameMain, and optionally the download panel.
  void Boot(bool withPanel, bool panelActive = true) {
    // The panel is created before GameMain starts, since its presence and active state decide
    // whether systems are registered at once.
    if (withPanel) Engine::GameObject::Create("ResDownloadUI")->SetActive(panelActive);
    Engine::GameObject::Create("Main")->AddComponent<HarlGame::GameMain>();
  }

  RecordingSystem net{"net", true};
  RecordingSystem lua{"lua", true};
  RecordingSystem added{"added", true};
};

// Each event goes to net and then to lua before the next event begins. The first frame gives only
// the init calls; the second gives start, update and late; the third gives update and late again.
// Shutdown sends quit to both before it destroys either.
TEST_F(GameAppTest, DirectStartRegistersAtOnceAndForwardsInOrder) {
  Boot(false);
  Frame();  // GameMain starts and registers; the host component it creates starts in the next frame
  EXPECT_EQ(Engine::Application::targetFrameRate(), 30);
  EXPECT_EQ(Engine::Screen::sleepTimeout(), Engine::Screen::NeverSleep);
  EXPECT_FALSE(Engine::Physics::autoSyncTransforms());
  Frame();
  Frame();
  GameApp::instance()->RoleLogout();
  Engine::FrameLoop::SetPaused(true);
  Engine::FrameLoop::Shutdown();
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"net:init",   "lua:init", "net:start",  "lua:start",   "net:update",
                                      "lua:update", "net:late", "lua:late",   "net:update",  "lua:update",
                                      "net:late",   "lua:late", "net:logout", "lua:logout",  "net:pause",
                                      "lua:pause",  "net:quit", "lua:quit",   "net:destroy", "lua:destroy"}));
  // The host component lives under the persistent root.
  EXPECT_EQ(Engine::ObjectLifetime::LiveCount(), 0u);
}

// With the panel active, frames pass without any system call until registration is requested by
// hand. By then the moment for start has gone by, so the systems go from init straight to update.
TEST_F(GameAppTest, ActiveDownloadPanelDefersRegistrationAndSkipsStart) {
  Boot(true);
  Frames(3);
  EXPECT_TRUE(g_calls.empty());
  GameApp::instance()->RegistAllSystem();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"net:init", "lua:init"}));
  Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"net:init", "lua:init", "net:update", "lua:update", "net:late",
                                               "lua:late"}));
}

// An inactive panel is treated like a missing one.
TEST_F(GameAppTest, InactiveDownloadPanelRegistersAtOnce) {
  Boot(true, false);
  Frame();
  EXPECT_EQ(GameApp::instance()->LogicSystems().size(), 2u);
}

// A repeat is judged by instance, not by class: net and lua share a class and both register, while
// a second net is refused. A system whose init fails is not kept, so the count stays at 2.
TEST_F(GameAppTest, DuplicateAndFailedSystemsAreFatal) {
  auto app = GameApp::instance();
  app->Init();
  EXPECT_EQ(app->LogicSystems().size(), 2u);
  try {
    app->AddAppLogic(&net);
    FAIL() << "expected a fatal error";
  } catch (const HarlGame::Core::FatalError& e) {
    EXPECT_STREQ(e.what(), "Repeat add logic system: RecordingSystem");
  }
  RecordingSystem broken{"broken", false};
  EXPECT_THROW(app->AddAppLogic(&broken), HarlGame::Core::FatalError);
  EXPECT_EQ(app->LogicSystems().size(), 2u);
  EXPECT_TRUE(logs.Contains("FATAL|") && logs.Contains("RecordingSystem Init failed"));

  // With FATAL off the same calls report false and registration carries on.
  HarlGame::Core::Logger::SetLevel(15);
  EXPECT_FALSE(app->AddAppLogic(&net));
  EXPECT_FALSE(app->AddAppLogic(&broken));
  EXPECT_EQ(app->LogicSystems().size(), 2u);
}

// The failing system comes first, so lua is never initialized and the replaced second start-up
// step never runs.
TEST_F(GameAppTest, FailedRegistrationEndsTheStartUpSequence) {
  RecordingSystem broken{"broken", false};
  GameApp::SetLogicSystems({[&]() -> IAppLogic& { return broken; }, [this]() -> IAppLogic& { return lua; }});
  bool resourceManagerCreated = false;
  HarlGame::GameMain::SetStartupSteps({nullptr, [&] { resourceManagerCreated = true; }, nullptr});
  Boot(false);
  Frame();
  // The steps and the failure flag are static, so both are put back before the test ends.
  HarlGame::GameMain::SetStartupSteps({});
  EXPECT_FALSE(resourceManagerCreated);
  EXPECT_TRUE(HarlGame::GameMain::StartupFailed());
  HarlGame::GameMain::ClearStartupFailure();
  EXPECT_EQ(g_calls, std::vector<std::string>{"broken:init"});  // lua never registered
  EXPECT_TRUE(console.Contains("RecordingSystem Init failed"));
}

// An update pass calls only the systems that were registered when it began. The late-update pass
// of the same frame starts afterwards and already includes the new one.
TEST_F(GameAppTest, SystemAddedDuringAPassIsCalledFromTheNextPass) {
  auto app = GameApp::instance();
  app->Init();
  net.onUpdate = [&] {
    // The size check lets the add happen once, at 2 systems; a second add would be a fatal repeat.
    if (app->LogicSystems().size() == 2) app->AddAppLogic(&added);
  };
  Frame();  // registered inside net's update: not called in this pass
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "added:update"), 0);
  EXPECT_EQ(g_calls.back(), "added:late");  // the late-update pass began after it was registered
  g_calls.clear();
  Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"net:update", "lua:update", "added:update", "net:late",
                                               "lua:late", "added:late"}));
}

}  // namespace
