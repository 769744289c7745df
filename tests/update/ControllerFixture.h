#pragma once
// The boot scene "update" against an update server on loopback. The standard bundles (with a real script
// archive) are built into the inner folder; the served folder has the same bundles under "res/Linux/" (so
// a resource download finds nothing to fetch), the version document at "version.txt" and whatever a test
// adds. Two recording logic systems stand in for the network manager and the Lua environment. The calendar
// clock is set by hand. Frames run with the engine clock standing still while a test waits for the network
// (bounded by a deadline), and move it only where a test says so.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "UpdateServer.h"
#include "app/BootScenes.h"
#include "assets/ManagerFixture.h"
#include "core/AppConst.h"
#include "core/AppConstDefaults.h"
#include "core/GameApp.h"
#include "core/IAppLogic.h"
#include "engine/Application.h"
#include "engine/PlatformClock.h"
#include "engine/Scene.h"
#include "engine/android/AndroidBridge.h"
#include "engine/android/SimulatedActivity.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "lua/LuaScriptReader.h"
#include "lua/ScriptArchiveWriter.h"
#include "update/GameResDownload.h"

namespace UpdateTests {

namespace fs = std::filesystem;

class RecordingSystem : public HarlGame::Core::IAppLogic {
 public:
  RecordingSystem(std::string name, std::vector<std::string>& calls)
      : m_name(std::move(name)), m_calls(calls) {}
  bool OnInit() override { return Record("init"), true; }
  void OnDestroy() override {}
  void OnStart() override { Record("start"); }
  void OnUpdate() override { Record("update"); }
  void OnLateUpdate() override {}
  void OnDrawGizmos() override {}
  void OnRoleLogout() override {}
  void OnApplicationPause(bool) override {}
  void OnApplicationQuit() override {}

 private:
  void Record(const char* what) { m_calls.push_back(m_name + ":" + what); }
  std::string m_name;
  std::vector<std::string>& m_calls;
};

// The members of a version document; Text() gives the document with code 0.
struct VersionDoc {
  int isUpdateClient = 0;
  int isUpdateRes = 0;
  std::string version = "1.0.0";
  std::string clientUrl;
  std::string resUrl;
  std::string resVersion = "1.1.0.4";

  nlohmann::json Json() const {
    return {{"code", 0},
            {"data",
             {{"isUpdateClient", isUpdateClient},
              {"isUpdateRes", isUpdateRes},
              {"version", version},
              {"clientUrl", clientUrl},
              {"resUrl", resUrl},
              {"resVersion", resVersion}}}};
  }
  std::string Text() const { return Json().dump(); }
};

class ControllerTest : public AssetTests::ManagerTest {
 protected:
  using GameResDownload = HarlGame::GameResDownload;
  using AppConst = HarlGame::AppConst;

  ControllerTest() : server(ServerOptions()) {
    server.Start();
    AssetTests::WriteBytes(
        src / "scripts.bytes",
        HarlGame::WriteScriptArchive(
            std::vector<HarlGame::ScriptRecord>{{"Main.lua", {'r', 'e', 't', 'u', 'r', 'n'}}},
            {true, HarlGame::AppConstDefaults::XxteaKey, HarlGame::AppConstDefaults::XxteaSign}));
    BuildTo(inner);
    fs::create_directories(servedDir / "res");
    fs::copy(inner, servedDir / "res" / "Linux", fs::copy_options::recursive);
    HarlGame::LuaScriptReader::luaDict_.clear();

    AppConst::RequestUpdateUrl = Url("/version.txt");
    AppConst::ResUpdateUrl = Url("/res/");
    defaultDoc.resUrl = Url("/res/");
    defaultDoc.clientUrl = Url("/client/client.apk");
    Engine::Application::SetVersion("1.0.0");
    Engine::WallClock::SetSource([this] { return wallNow; });
    // The phone's activity, with the installer the client update calls.
    Engine::Android::AndroidBridge::Reset();
    Engine::Android::AndroidBridge::SetActivity(std::make_shared<Engine::Android::SimulatedActivity>(
        std::map<std::string, Engine::Android::SimulatedActivity::Method, std::less<>>{{"installApk", {}}}));
    HarlGame::GameApp::SetLogicSystems({[this]() -> HarlGame::Core::IAppLogic& { return net; },
                                        [this]() -> HarlGame::Core::IAppLogic& { return lua; }});
  }
  ~ControllerTest() override {
    Engine::FrameLoop::Reset();  // before the recording systems go: the host component forwards OnDestroy
    HarlGame::GameApp::SetLogicSystems({});
    Engine::WallClock::SetSource(nullptr);
    Engine::Android::AndroidBridge::Reset();
    HarlGame::LuaScriptReader::luaDict_.clear();
    AppConst::IsResUpdate = saved.IsResUpdate;
    AppConst::RequestUpdateUrl = saved.RequestUpdateUrl;
    AppConst::ResUpdateUrl = saved.ResUpdateUrl;
    AppConst::ClientUpdateUrl = saved.ClientUpdateUrl;
    AppConst::ResVersion = saved.ResVersion;
  }

  std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
  void Serve(const std::string& relative, const std::string& text) {
    AssetTests::WriteText(servedDir / relative, text);
  }
  void ServeVersion(const std::string& text) { Serve("version.txt", text); }
  void Fault(const std::string& rule) { server.AddFault(HarlServer::ParseFaultRule(rule)); }

  // The boot scene "update" as the host loads it; the controller on its panel.
  GameResDownload* Boot() {
    HarlHost::RegisterBootScenes();
    Engine::SceneManager::LoadScene("update");
    controller = Engine::GameObject::Find("ResDownloadUI")->GetComponent<GameResDownload>();
    return controller.Get();
  }

  // Frames without moving the clock until `done` holds; false after ten seconds of real time.
  bool Until(const std::function<bool()>& done, double secondsPerFrame = 0.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame(secondsPerFrame);
      std::this_thread::yield();
    }
    return true;
  }
  bool StartupDone() {
    return Until([&] { return controller && controller->isDownloadEnd; });
  }

  // Requests answered so far whose path is `path`.
  std::vector<HarlServer::ServedRequest> Served(const std::string& path) {
    for (auto& request : server.TakeRequests()) servedRequests.push_back(std::move(request));
    std::vector<HarlServer::ServedRequest> matching;
    for (const auto& request : servedRequests) {
      if (request.path == path) matching.push_back(request);
    }
    return matching;
  }

  Engine::GameObject* Dialog() const { return controller->msgTip.Get(); }
  bool DialogShown() const { return Dialog() != nullptr && Dialog()->ActiveInHierarchy(); }
  std::string DialogText() const {
    return Dialog()
        ->GetTransform()
        ->Find("Content")
        ->GetGameObject()
        ->GetComponent<Engine::UI::Text>()
        ->GetText();
  }
  bool Press(const char* button) const {
    return Dialog()
        ->GetTransform()
        ->Find(button)
        ->GetGameObject()
        ->GetComponent<Engine::UI::Button>()
        ->Click();
  }
  std::string Status() const { return controller->loadText->GetText(); }

  std::vector<std::string> ErrorsWith(const std::string& fragment) const {
    std::vector<std::string> found;
    for (const auto& text : console.Texts(Engine::LogType::Error)) {
      if (text.find(fragment) != std::string::npos) found.push_back(text);
    }
    return found;
  }

  struct SavedSettings {
    bool IsResUpdate = AppConst::IsResUpdate;
    std::string RequestUpdateUrl = AppConst::RequestUpdateUrl;
    std::string ResUpdateUrl = AppConst::ResUpdateUrl;
    std::string ClientUpdateUrl = AppConst::ClientUpdateUrl;
    std::string ResVersion = AppConst::ResVersion;
  } saved;

  fs::path servedDir = root.Path() / "served";
  std::vector<std::string> calls;
  RecordingSystem net{"net", calls};
  RecordingSystem lua{"lua", calls};
  VersionDoc defaultDoc;
  std::chrono::system_clock::time_point wallNow =
      std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
  Engine::Handle<GameResDownload> controller;
  std::vector<HarlServer::ServedRequest> servedRequests;
  HarlServer::UpdateServer server;

 private:
  HarlServer::UpdateServerOptions ServerOptions() {
    fs::create_directories(servedDir);
    HarlServer::UpdateServerOptions options;
    options.root = servedDir.string();
    options.log = [](const std::string&) {};
    return options;
  }
};

}  // namespace UpdateTests
