// The client package update: when the version document says this client is too old, start-up stops and the
// user is offered the new package. An Android package address is downloaded here and handed to the
// activity's installer; any other address is opened with the platform's URL handler; none means quit.
// The package is always written to the persistent-data folder's "client.apk", whatever the address says.
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/FileUtil.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/android/AndroidBridge.h"
#include "update/DownloadRequest.h"
#include "update/GameResDownload.h"
#include "update/ResInstall.h"

namespace HarlGame {

namespace {

constexpr std::string_view kClientTooOld = "当前客户端版本过旧，请更新最新的版本";
constexpr std::string_view kClientDownloadFailed = "网络连接错误，下载客户端失败，是否重新下载？";
constexpr std::string_view kClientFileName = "/client.apk";
// The client download shows megabytes of 1,024,000 bytes.
constexpr float kClientMegabyte = 1024000.0f;

}  // namespace

void GameResDownload::ShowUpdateClientTip(const std::string& clientUrl) {
  Engine::Console::Log("update client:" + clientUrl);
  ShowDialog(
      std::string(kClientTooOld),
      [this, clientUrl] {
        // Hidden first, so that a prompt the download shows at once stays up.
        HideDialog();
        if (clientUrl.ends_with(".apk")) {
          Engine::Routines::Start(DownLoadApk(clientUrl), this);
        } else if (clientUrl.empty()) {
          Engine::Application::Quit();
        } else {
          Engine::Application::OpenURL(clientUrl);
        }
      },
      [] { Engine::Application::Quit(); });
}

Engine::Routine GameResDownload::DownLoadApk(std::string clientUrl) {
  DownloadRequest request(clientUrl);
  while (!request.Update()) {
    const auto curSize = static_cast<float>(request.CurSize());
    const auto totalSize = static_cast<float>(request.TotalSize());
    ShowStatus(fmt::format("下载最新客户端 ({0:.2f}MB/{1:.2f}MB)", curSize / kClientMegabyte,
                           totalSize / kClientMegabyte));
    SetProgress(curSize / totalSize);
    if (request.IsStalled()) {
      request.ClearAll();
      ShowApkRetryTip(clientUrl);
      co_return;
    }
    co_await Engine::NextFrame{};
  }

  const std::string& folder = Engine::Application::persistentDataPath();
  const std::string path = folder + std::string(kClientFileName);
  std::string error = "cannot create the folder " + folder;
  const bool written =
      FileUtil::CreateDir(folder) && ResInstall::InstallFile(path, request.DownBytes(), error);
  request.ClearAll();
  if (!written) {
    // The installer must not get a missing or cut-off package: offer the download again.
    Engine::Console::Error("write client package failed: " + error);
    ShowApkRetryTip(clientUrl);
    co_return;
  }
  Engine::Android::AndroidBridge::CurrentActivity().Call("installApk", {path});
}

void GameResDownload::ShowApkRetryTip(const std::string& clientUrl) {
  ShowDialog(
      std::string(kClientDownloadFailed),
      [this, clientUrl] {
        HideDialog();
        Engine::Routines::Start(DownLoadApk(clientUrl), this);
      },
      [] { Engine::Application::Quit(); });
}

}  // namespace HarlGame
