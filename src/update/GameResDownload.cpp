// The version check and the start-up flow of the download panel.
//
//   created (Countdown) ──start──> CheckResUpdate: CheckingVersion, version request (retried at once for 5 s
//                      of engine time, then the failure prompt: AskingUser, whose buttons start a new series)
//   document handled ──> Countdown ──two frames──> StartingUp: a commit a killed process left unfinished is
//                      finished -> checksum lists -> resource download (when due) -> manifests -> script
//                      archive -> RegistAllSystem -> panel hidden -> Idle
//   client too old   ──> AskingUser: the client prompt decides (ClientUpdate.cpp)
// With AppConst::IsResUpdate off from the start there is no request: the countdown runs from 2.
#include "update/GameResDownload.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "assets/AssetBundleManager.h"
#include "assets/Utility.h"
#include "core/AppConst.h"
#include "core/FileUtil.h"
#include "core/GameApp.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/PersistentSettings.h"
#include "engine/PlatformClock.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/net/WebRequest.h"
#include "lua/LuaScriptReader.h"
#include "update/MsgTip.h"
#include "update/ResInstall.h"
#include "update/ResStaging.h"
#include "update/VersionInfo.h"

namespace HarlGame {

namespace {

constexpr std::string_view kVerifyingVersion = "正在验证版本信息...";
constexpr std::string_view kNetworkError = "网络错误:";
constexpr std::string_view kConfirmResourceUpdate = "检测到需要更新资源";
constexpr std::string_view kConfirmResourceUpdateEnd = "MB，确定现在更新吗？";
constexpr std::string_view kRestartForResources = "检测到当前客户端需要更新资源，请重启应用完成更新";
constexpr std::string_view kLatestVersion = "最新版本号：";

// The resource version of the client package for which the external bundle folder was filled.
constexpr std::string_view kResVersionKey = "resVersion";

constexpr auto kVersionRequestTimeout = std::chrono::seconds(5);
// A failed version request is retried without asking until this much engine time has passed since the
// series began.
constexpr float kSilentRetrySeconds = 5.0f;
// A resume after a longer pause checks the version again.
constexpr std::int64_t kRecheckAfterPauseTicks = 60000 * Engine::WallClock::TicksPerMillisecond;
constexpr float kProgressSteps = 48.0f;

struct PanelPaths {
  static constexpr const char* Panel = "Panel";
  static constexpr const char* ProgressBar = "DownLoad/ProgressBar";
  static constexpr const char* LoadText = "DownLoad/LoadText";
  static constexpr const char* LoadTextText = "DownLoad/LoadText/Text";
  static constexpr const char* TextVersion = "TextVersion";
  static constexpr const char* MsgTip = "MsgTip";
};

std::string PlatformFolderName() {
  return AssetBundles::Utility::GetPlatformName().value_or("");
}

void ReportMissing(const std::string& path, const char* kind) {
  Engine::Console::Error("GameResDownload: the download panel has no " + std::string(kind) + " '" + path +
                         "'");
}

Engine::GameObject* FindObject(Engine::Transform* under, const char* path) {
  Engine::Transform* found = under != nullptr ? under->Find(path) : nullptr;
  if (found == nullptr) ReportMissing(std::string(PanelPaths::Panel) + "/" + path, "object");
  return found != nullptr ? found->GetGameObject() : nullptr;
}

template <class T>
T* FindComponent(Engine::Transform* under, const char* path, const char* kind) {
  Engine::Transform* found = under != nullptr ? under->Find(path) : nullptr;
  T* component = found != nullptr ? found->GetGameObject()->GetComponent<T>() : nullptr;
  if (component == nullptr) ReportMissing(std::string(PanelPaths::Panel) + "/" + path, kind);
  return component;
}

}  // namespace

GameResDownload::GameResDownload() : initResVersion(AppConst::ResVersion) {}

void GameResDownload::OnAwake() {
  ComputeDownloadUrl();
  Engine::Transform* panelTransform = GetTransform()->Find(PanelPaths::Panel);
  if (panelTransform == nullptr) ReportMissing(PanelPaths::Panel, "object");
  panel = panelTransform != nullptr ? panelTransform->GetGameObject() : nullptr;
  progressImage = FindComponent<Engine::UI::Slider>(panelTransform, PanelPaths::ProgressBar, "Slider");
  loadTextGo = FindObject(panelTransform, PanelPaths::LoadText);
  loadText = FindComponent<Engine::UI::Text>(panelTransform, PanelPaths::LoadTextText, "Text");
  versionText = FindComponent<Engine::UI::Text>(panelTransform, PanelPaths::TextVersion, "Text");
  msgTip = FindObject(panelTransform, PanelPaths::MsgTip);

  if (loadTextGo) loadTextGo->SetActive(false);
  if (msgTip) msgTip->SetActive(false);
  if (loadText) loadText->SetText("");
  if (versionText) versionText->SetText("");
}

void GameResDownload::OnStart() {
  CheckResUpdate();
}

void GameResDownload::CheckResUpdate() {
  if (!AppConst::IsResUpdate) return;
  Engine::SceneManager::DontDestroyOnLoad(GetGameObject());
  ShowStatus(std::string(kVerifyingVersion));
  phase = Phase::CheckingVersion;
  requestWwwTime = Engine::Time::time();
  StartVersionRequest();
}

void GameResDownload::StartVersionRequest() {
  Engine::Routines::Start(RequestVersionInfoByWWW(), this);
}

Engine::Routine GameResDownload::RequestVersionInfoByWWW() {
  for (;;) {
    // The time makes every address new, so no cache on the way answers with an old document.
    const std::string url =
        AppConst::RequestUpdateUrl + "?time=" + std::to_string(Engine::WallClock::LocalNowTicks());
    const int issuedInFrame = Engine::Time::frameCount();
    auto request = Engine::WebRequest::Get(url, kVersionRequestTimeout);
    co_await request;
    if (request->GetResult() == Engine::WebRequest::Result::Success) {
      HandleVersionInfo(request->Text());
      co_return;
    }
    Engine::Console::Error("RequestVersionInfoByWWW error:" + request->Error());
    if (Engine::Time::time() - requestWwwTime > kSilentRetrySeconds) {
      const auto retry = [this] {
        HideDialog();
        requestWwwTime = Engine::Time::time();
        phase = Phase::CheckingVersion;
        StartVersionRequest();
      };
      phase = Phase::AskingUser;
      ShowDialog(std::string(kNetworkError) + request->Error(), retry, retry);
      co_return;
    }
    // Again at once; but engine time stands still within a frame, so a request that failed in the frame
    // it was made in (a malformed address fails that fast) waits for the next frame instead of spinning.
    if (Engine::Time::frameCount() == issuedInFrame) co_await Engine::NextFrame{};
  }
}

void GameResDownload::HandleVersionInfo(const std::string& info) {
  Engine::Console::Log("updateInfo:" + info);
  try {
    const VersionInfo document = ParseVersionInfo(info);
    if (document.code != 0 || !document.data) {
      Engine::Console::Error("versionInfo error " + Excerpt(info));
    } else {
      const VersionInfoData& data = *document.data;
      const std::string& clientVersion = Engine::Application::version();

      // Bundles downloaded for another client package (or before a client update) are not to be mixed
      // with this package's own. The comparison is only made when the flag asks for it.
      const bool filledForThisPackage =
          Engine::PersistentSettings::HasKey(kResVersionKey) &&
          Engine::PersistentSettings::GetString(kResVersionKey) == initResVersion;
      if (!filledForThisPackage ||
          (data.isUpdateClient == 1 && compareResVersion(data.version, clientVersion))) {
        ResetExternalFolder();
        Engine::PersistentSettings::SetString(kResVersionKey, initResVersion);
      }

      AppConst::IsResUpdate = data.isUpdateRes == 1 && compareResVersion(data.resVersion, initResVersion);
      Engine::Console::Log(std::string("IsResUpdate:") + (AppConst::IsResUpdate ? "True" : "False"));

      AppConst::ResUpdateUrl = data.resUrl;
      ComputeDownloadUrl();
      AppConst::ClientUpdateUrl = data.clientUrl;
      AppConst::ResVersion = data.resVersion;

      if (versionText) versionText->SetText(std::string(kLatestVersion) + data.resVersion);

      if (data.isUpdateClient == 1 && compareResVersion(data.version, clientVersion)) {
        phase = Phase::AskingUser;  // start-up waits for the user
        ShowUpdateClientTip(data.clientUrl);
        return;
      }
      CountDown();
      return;
    }
  } catch (const std::exception& e) {
    Engine::Console::Error(std::string("HandleVersionInfo error:") + e.what() + ", info:" + Excerpt(info));
  }
  // An erroneous document: start-up goes on with the bundles that are present. Fields changed above
  // before the failure stay changed.
  CountDown();
  AppConst::IsResUpdate = false;
}

void GameResDownload::CountDown() {
  phase = Phase::Countdown;
  countdownFrames = 2;
}

bool GameResDownload::compareResVersion(const std::string& resVersion1, const std::string& resVersion2) {
  const auto split = [](std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
      const std::size_t dot = text.find('.', start);
      parts.push_back(
          text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
      if (dot == std::string_view::npos) return parts;
      start = dot + 1;
    }
  };
  const auto parse = [&](std::string_view part) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
      throw VersionInfoError("cannot compare the versions '" + resVersion1 + "' and '" + resVersion2 +
                             "': '" + std::string(part) + "' is not a decimal 32-bit integer");
    }
    return value;
  };
  const auto parts1 = split(resVersion1);
  const auto parts2 = split(resVersion2);
  for (std::size_t i = 0; i < parts1.size(); ++i) {
    if (i >= parts2.size()) {
      throw VersionInfoError(fmt::format(
          "cannot compare the versions '{}' and '{}': the second has fewer parts", resVersion1, resVersion2));
    }
    if (parse(parts1[i]) > parse(parts2[i])) return true;
  }
  return false;
}

void GameResDownload::SettleFinishedTask() {
  if ((phase == Phase::StartingUp || phase == Phase::Downloading) && task.IsDone()) phase = Phase::Idle;
}

void GameResDownload::OnUpdate() {
  SettleFinishedTask();
  if (phase != Phase::Countdown || --countdownFrames > 0) return;
  if (!isDownloadEnd) {
    Engine::Console::Log("UpdateResDownload!!!");
    phase = Phase::StartingUp;
    task = Engine::Routines::Start(UpdateResDownload(), this);
  } else if (AppConst::IsResUpdate) {
    phase = Phase::Downloading;
    task = Engine::Routines::Start(RunResourceDownload(), this);
  } else {
    phase = Phase::Idle;
  }
}

Engine::Routine GameResDownload::UpdateResDownload() {
  ResStaging::FinishPendingCommit();
  co_await LoadChecksumLists();
  if (AppConst::IsResUpdate) co_await RunResourceDownload();
  co_await AssetBundles::AssetBundleManager::InitializeManifest();
  SetProgress(1.0f);
  Engine::Console::Log("LuaScriptReader.InitReader begin");
  co_await LuaScriptReader::InitReader();
  Engine::Console::Log("LuaScriptReader.InitReader end");
  GameApp::instance()->RegistAllSystem();
  if (panel) panel->SetActive(false);
  isDownloadEnd = true;
}

Engine::Routine GameResDownload::LoadChecksumLists() {
  // An external list that cannot be read is treated as none: the shipped bundles are used, and the
  // resource download fetches what differs from them.
  try {
    co_await AssetBundles::AssetBundleManager::InitializeMD5Info();
  } catch (const std::exception& e) {
    AssetBundles::AssetBundleManager::m_ExternalABMD5Info.reset();
    Engine::Console::Error(
        std::string("Read external checksum list failed, the shipped bundles are used, err:") + e.what());
  }
}

Engine::Routine GameResDownload::RunResourceDownload() {
  // Start-up goes on whatever happened to the download: what it could not fetch is fetched next time.
  try {
    co_await CheckAndDownloadRes(*this);
  } catch (const std::exception& e) {
    Engine::Console::Error(std::string("CheckAndDownloadRes error:") + e.what());
  }
}

void GameResDownload::OnApplicationPause(bool pause) {
  SettleFinishedTask();
  if (isDownloading && tmpMd5_info) SaveProgressList();
  const std::int64_t now = Engine::WallClock::UtcNowTicks();
  if (pause) {
    pauseTime = now;
  } else if (pauseTime > 0 && now - pauseTime > kRecheckAfterPauseTicks && phase == Phase::Idle) {
    CheckResUpdate();
  }
}

void GameResDownload::SaveProgressList() {
  const std::string path = ResInstall::ExternalFolder() +
                           std::string(AssetBundles::AssetBundleManager::kAssetbundleMD5TempFileName);
  std::string error;
  if (!ResInstall::InstallChecksumList(path, *tmpMd5_info, error)) {
    Engine::Console::Error("save download progress failed: " + error);
  }
}

void GameResDownload::ShowUpdateResTip(float needUpdateSize) {
  Engine::Console::Log(fmt::format("needUpdateSize:{}", needUpdateSize));
  if (Engine::Application::internetReachability() ==
      Engine::NetworkReachability::ReachableViaLocalAreaNetwork) {
    isConfirmUpdateRes = false;
    return;
  }
  ShowDialog(
      fmt::format("{}{:.2f}{}", kConfirmResourceUpdate, needUpdateSize, kConfirmResourceUpdateEnd),
      [this] {
        HideDialog();
        isConfirmUpdateRes = false;
      },
      [] { Engine::Application::Quit(); });
}

void GameResDownload::ShowUpdateResTipAndRestart() {
  if (panel) panel->SetActive(true);
  if (loadText) loadText->SetText("");
  const auto quit = [] { Engine::Application::Quit(); };
  ShowDialog(std::string(kRestartForResources), quit, quit);
}

void GameResDownload::SetProgress(float value) {
  if (progressImage) progressImage->SetValue(std::floor(value * kProgressSteps) / kProgressSteps);
}

void GameResDownload::ShowStatus(const std::string& text) {
  if (loadTextGo) loadTextGo->SetActive(true);
  if (loadText) loadText->SetText(text);
}

void GameResDownload::ShowDialog(const std::string& content, std::function<void()> okCb,
                                 std::function<void()> cancelCb) {
  if (!msgTip) {
    Engine::Console::Error("GameResDownload: no prompt dialog to show: " + content);
    return;
  }
  // A press may still arrive in the frame in which the controller is destroyed; it then does nothing.
  const Engine::Handle<GameResDownload> self(this);
  const auto guarded = [self](std::function<void()> handler) {
    return [self, handler = std::move(handler)] {
      if (self) handler();
    };
  };
  MsgTip(*msgTip.Get(), content, guarded(std::move(okCb)), guarded(std::move(cancelCb)));
}

void GameResDownload::HideDialog() {
  if (msgTip) msgTip->SetActive(false);
}

void GameResDownload::ComputeDownloadUrl() {
  dUrl = AppConst::ResUpdateUrl + PlatformFolderName() + "/";
}

void GameResDownload::ResetExternalFolder() {
  const std::string platform = PlatformFolderName();
  // Without a platform folder name the external folder would be the persistent-data folder itself, whose
  // other contents (the settings store among them) are not the update's to delete.
  if (platform.empty()) return;
  const std::string folder = Engine::Application::persistentDataPath() + "/" + platform;
  if (!FileUtil::DeleteDir(folder)) Engine::Console::Error("cannot delete the bundle folder " + folder);
  ResStaging::Discard();
}

}  // namespace HarlGame
