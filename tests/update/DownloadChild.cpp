// Child of the kill test: one start of the host as far as the resource download goes. It finishes a commit
// left unfinished, reads the external checksum list, and runs the resource download against the server,
// writing one byte to standard output for each bundle staged ('b'), when the install begins ('c') and at
// the end ('d'). The test kills it at some point.
//   update_download_child PERSISTENT_FOLDER BUNDLE_URL REQUESTS_AHEAD
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "assets/AssetBundleMD5Infos.h"
#include "assets/AssetBundleManager.h"
#include "core/AppConst.h"
#include "core/FileUtil.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/FrameLoop.h"
#include "engine/Routine.h"
#include "update/CheckAndDownloadRes.h"
#include "update/ResInstall.h"
#include "update/ResStaging.h"

namespace {

using HarlGame::AssetBundles::AssetBundleManager;
using HarlGame::AssetBundles::AssetBundleMD5Infos;

void Signal(char event) {
  if (write(STDOUT_FILENO, &event, 1) != 1) std::_Exit(3);
}

class ChildHost : public HarlGame::ResDownloadHost {
 public:
  void ShowUpdateResTip(float) override { isConfirmUpdateRes = false; }
  void ShowUpdateResTipAndRestart() override {}
  void SetProgress(float) override {}
  void ShowStatus(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: update_download_child PERSISTENT_FOLDER BUNDLE_URL REQUESTS_AHEAD\n");
    return 2;
  }
  Engine::FrameLoop::Reset();
  Engine::Application::SetPersistentDataPath(argv[1]);
  HarlGame::AppConst::ResVersion = "kill";
  int errors = 0;
  Engine::Console::SetSink([&errors](Engine::LogType type, std::string_view text, std::string_view) {
    if (type != Engine::LogType::Log) {
      ++errors;
      std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    } else if (text.starts_with("WriteAllBytes:")) {
      Signal('b');
    } else if (text.starts_with("Installing the resource update:")) {
      Signal('c');
    }
  });

  HarlGame::ResStaging::FinishPendingCommit();
  AssetBundleManager::m_InnerABMD5Info = std::make_shared<AssetBundleMD5Infos>();
  const std::string listPath =
      HarlGame::ResInstall::ExternalFolder() + std::string(AssetBundleManager::kAssetbundleMD5FileName);
  if (const auto bytes = HarlGame::FileUtil::ReadFile(listPath))
    AssetBundleManager::m_ExternalABMD5Info = std::make_shared<AssetBundleMD5Infos>(*bytes);

  ChildHost host;
  host.dUrl = argv[2];
  const auto task = Engine::Routines::Start(
      HarlGame::CheckAndDownloadRes(host, {static_cast<std::size_t>(std::stoul(argv[3]))}));
  while (!task.IsDone()) {
    Engine::FrameLoop::RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Signal('d');
  return errors == 0 && AssetBundleManager::m_ExternalABMD5Info ? 0 : 1;
}
