// The resource download as a run of small steps over one DownloadRun, whose fields are the task's state.
//
// The bundle window: requests are issued in list order while the window allows; every request in it is
// updated each frame (so its bytes leave the transfer's buffer and count in the status line), and a
// request that completes is handed to the checksum thread at once, which writes it to the staging folder
// when its checksum matches. Only the bundle at the front is judged: recorded when it was written,
// fetched once more when its length or checksum is wrong, and the run fails when it stalls or could not
// be written. A bundle written behind a front that then fails stays unrecorded, so it does not count. The
// front's no-progress clock starts when it becomes the front, so a request that a one-at-a-time server has
// not begun yet is not given up for the time it waited.
#include "update/CheckAndDownloadRes.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include <fmt/format.h>

#include "assets/AssetBundleManager.h"
#include "assets/Utility.h"
#include "core/AppConst.h"
#include "core/FileUtil.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "update/DownloadRequest.h"
#include "update/Md5Worker.h"
#include "update/ResInstall.h"
#include "update/ResStaging.h"

namespace HarlGame {
namespace {

using AssetBundles::AssetBundleManager;
using AssetBundles::AssetBundleMD5Infos;

// No manifest or checksum list comes near this; a larger declared length is a broken or hostile server.
constexpr std::int64_t kIndexFileLimit = 64 * 1024 * 1024;

std::string ChecksumListSuffix() {
  return AppConst::MiniGameId >= 1 ? std::to_string(AppConst::MiniGameId) : std::string();
}

// The progress list of an earlier, unfinished download; an unreadable one counts as none, so its bundles are
// fetched again.
std::shared_ptr<AssetBundleMD5Infos> LoadProgressList(const std::string& path) {
  if (!FileUtil::IsFileExist(path)) return std::make_shared<AssetBundleMD5Infos>();
  const auto bytes = FileUtil::ReadFile(path);
  if (!bytes) return std::make_shared<AssetBundleMD5Infos>();
  try {
    return std::make_shared<AssetBundleMD5Infos>(*bytes);
  } catch (const Engine::Error& e) {
    Engine::Console::Error(fmt::format("Read progress list {0} failed, err:{1}", path, e.what()));
    return std::make_shared<AssetBundleMD5Infos>();
  }
}

// Polls `request` a frame at a time, and as soon as its transfer ends, until it is complete (`complete`
// set) or has made no progress for more than 4 seconds (then released).
Engine::Routine AwaitFile(DownloadRequest& request, bool& complete) {
  while (!(complete = request.Update())) {
    if (request.IsStalled()) {
      request.ClearAll();
      co_return;
    }
    co_await Engine::NextFrameOr{[&request] { return request.TransferEnded(); }};
  }
}

struct BundleInFlight {
  std::string name;
  std::string md5;  // the list's
  std::int64_t size = 0;
  std::unique_ptr<DownloadRequest> request;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the complete file
  std::shared_ptr<Md5Job> check;
  bool clockStarted = false;
  bool retried = false;
};

enum class Turn { Waiting, Staged, Failed };

class DownloadRun {
 public:
  DownloadRun(ResDownloadHost& host, BundleWindow window)
      : m_host(host),
        m_window(window),
        m_manifestName(AssetBundles::Utility::GetPlatformName().value_or(std::string())),
        m_progressPath(ResInstall::ExternalFolder() +
                       std::string(AssetBundleManager::kAssetbundleMD5TempFileName)) {}

  Engine::Routine Fetch(bool& fetched);
  bool ReadRemoteList();
  void Plan();
  Engine::Routine Confirm();
  Engine::Routine DownloadInOrder(bool& failed);
  void Finish(bool failed);

 private:
  void Issue(BundleInFlight& bundle) const {
    bundle.request =
        std::make_unique<DownloadRequest>(m_host.dUrl + bundle.name, LengthRule{bundle.size, {}});
  }
  void FillWindow(std::deque<BundleInFlight>& window);
  static void StartFrontClock(std::deque<BundleInFlight>& window);
  void PollWindow(std::deque<BundleInFlight>& window, Md5Worker& worker);
  Turn TakeFront(BundleInFlight& front);
  Turn Retry(BundleInFlight& bundle);
  void Record(const BundleInFlight& bundle);
  void ShowProgress(std::int64_t doneBytes);
  void ForgetWhatIsFetchedAgain();
  // The whole list (`appended` empty), or these records of it appended to the saved file.
  void SaveProgressList(const std::vector<std::string>& appended);
  bool Commit();

  ResDownloadHost& m_host;
  const BundleWindow m_window;
  const std::string m_manifestName;
  const std::string m_progressPath;
  std::unique_ptr<DownloadRequest> m_manifestRequest;
  std::unique_ptr<DownloadRequest> m_listRequest;
  std::shared_ptr<AssetBundleMD5Infos> m_remote;  // the downloaded list less the refused names
  std::vector<std::string> m_names;               // to download, in list order
  std::size_t m_next = 0;                         // the first of m_names not requested yet
  std::int64_t m_totalBytes = 0;
  std::int64_t m_totalKb = 0;
  std::int64_t m_stagedBytes = 0;
};

Engine::Routine DownloadRun::Fetch(bool& fetched) {
  m_manifestRequest =
      std::make_unique<DownloadRequest>(m_host.dUrl + m_manifestName, LengthRule{{}, kIndexFileLimit});
  co_await AwaitFile(*m_manifestRequest, fetched);
  if (!fetched) co_return;
  m_listRequest = std::make_unique<DownloadRequest>(
      m_host.dUrl + std::string(AssetBundleManager::kAssetbundleMD5FileName) + ChecksumListSuffix(),
      LengthRule{{}, kIndexFileLimit});
  co_await AwaitFile(*m_listRequest, fetched);
}

bool DownloadRun::ReadRemoteList() {
  const auto fail = [this](const std::string& error) {
    Engine::Console::Error(
        fmt::format("Read remote checksum list {0} failed, err:{1}", m_listRequest->Url(), error));
    return false;
  };
  std::optional<AssetBundleMD5Infos> downloaded;
  try {
    downloaded.emplace(m_listRequest->DownBytes());
  } catch (const Engine::Error& e) {
    return fail(e.what());
  }
  // The records before a cut would install a list that lacks bundles the game needs.
  if (const auto cut = downloaded->CutAt())
    return fail(fmt::format("the list is cut short inside the record at byte {0} of {1}", *cut,
                            m_listRequest->DownBytes().size()));
  m_remote = std::make_shared<AssetBundleMD5Infos>();
  for (const std::string& name : downloaded->m_AssetBundleMD5.Keys()) {
    if (!ResInstall::IsPlainFileName(name)) {
      Engine::Console::Error(
          fmt::format("Refused remote assetbundle name:{0}, it is not a plain file name", name));
      continue;
    }
    m_remote->AddAssetBundleMD5(name, downloaded->GetAssetBundleMD5(name),
                                downloaded->GetAssetBundleSize(name));
  }
  return true;
}

void DownloadRun::Plan() {
  const std::string folder = ResInstall::ExternalFolder();
  FileUtil::CreateDir(folder.substr(0, folder.size() - 1));
  m_host.tmpMd5_info = LoadProgressList(m_progressPath);
  m_host.isDownloading = true;

  for (const std::string& name : m_remote->m_AssetBundleMD5.Keys()) {
    const std::string remoteMd5 = m_remote->GetAssetBundleMD5(name);
    const std::int32_t size = m_remote->GetAssetBundleSize(name);
    if (m_host.tmpMd5_info->m_AssetBundleMD5.ContainsKey(name) &&
        m_host.tmpMd5_info->GetAssetBundleMD5(name) == remoteMd5 && ResStaging::IsStaged(name, size))
      continue;
    const std::string localMd5 = AssetBundleManager::GetAssetBundleMD5(name);
    if (localMd5 == remoteMd5) continue;
    m_names.push_back(name);
    m_totalBytes += size;
    Engine::Console::Log(fmt::format("Update Remote Assetbundle:{0}, remote md5:{1}, local md5:{2}, size:{3}",
                                     name, remoteMd5, localMd5, size));
  }
  m_totalKb = m_totalBytes / 1024;
  ForgetWhatIsFetchedAgain();
}

void DownloadRun::ForgetWhatIsFetchedAgain() {
  // A bundle is staged straight under its name, so the saved progress list must not name one that is
  // about to be overwritten: a kill in the middle of that write would leave another file under an entry
  // that a later run could match. Its checksum is blanked (the entry keeps its place), and the list is
  // saved whole before any request.
  for (const std::string& name : m_names) {
    if (m_host.tmpMd5_info->m_AssetBundleMD5.ContainsKey(name))
      m_host.tmpMd5_info->AddAssetBundleMD5(name, "", m_host.tmpMd5_info->GetAssetBundleSize(name));
  }
}

void DownloadRun::SaveProgressList(const std::vector<std::string>& appended) {
  std::string error;
  if (appended.empty()) {
    if (ResInstall::InstallChecksumList(m_progressPath, *m_host.tmpMd5_info, error)) return;
  } else {
    try {
      m_host.tmpMd5_info->AppendToFile(m_progressPath, appended);
      return;
    } catch (const Engine::Error& e) {
      error = e.what();
    }
  }
  Engine::Console::Error(fmt::format("Save progress list {0} failed, err:{1}", m_progressPath, error));
}

Engine::Routine DownloadRun::Confirm() {
  if (m_totalBytes > 1023) {
    m_host.isConfirmUpdateRes = true;
    if (m_host.isDownloadEnd) {
      m_host.ShowUpdateResTipAndRestart();
    } else {
      m_host.ShowUpdateResTip(static_cast<float>(m_totalKb) / 1024.0f);
    }
  } else {
    m_host.isConfirmUpdateRes = false;
  }
  while (m_host.isConfirmUpdateRes) co_await Engine::NextFrame{};
}

void DownloadRun::FillWindow(std::deque<BundleInFlight>& window) {
  const std::size_t limit = std::max<std::size_t>(m_window.requests, 1);
  std::int64_t held = 0;
  for (const BundleInFlight& bundle : window) held += bundle.size;
  while (m_next < m_names.size() && window.size() < limit) {
    const std::string& name = m_names[m_next];
    const std::int64_t size = m_remote->GetAssetBundleSize(name);
    if (!window.empty() && held + size > m_window.bytes) break;
    BundleInFlight& bundle = window.emplace_back();
    bundle.name = name;
    bundle.md5 = m_remote->GetAssetBundleMD5(name);
    bundle.size = size;
    Issue(bundle);
    held += size;
    ++m_next;
  }
  StartFrontClock(window);
}

void DownloadRun::StartFrontClock(std::deque<BundleInFlight>& window) {
  if (!window.empty() && !window.front().clockStarted) {
    window.front().request->StartClock();
    window.front().clockStarted = true;
  }
}

void DownloadRun::PollWindow(std::deque<BundleInFlight>& window, Md5Worker& worker) {
  for (BundleInFlight& bundle : window) {
    if (bundle.bytes || !bundle.request->Update()) continue;
    bundle.bytes = std::make_shared<const std::vector<std::uint8_t>>(bundle.request->TakeDownBytes());
    bundle.check = worker.Submit(bundle.bytes, {{bundle.md5, ResStaging::StagingFolder() + bundle.name}});
  }
}

Turn DownloadRun::TakeFront(BundleInFlight& front) {
  if (front.check) {
    if (!front.check->IsDone()) return Turn::Waiting;
    if (front.check->Written()) {
      Record(front);
      return Turn::Staged;
    }
    if (!front.check->WriteError().empty()) {
      Engine::Console::Error(fmt::format("WriteAllBytes failed:{0}, err:{1}",
                                         ResStaging::StagingFolder() + front.name,
                                         front.check->WriteError()));
      return Turn::Failed;
    }
    Engine::Console::Error(
        fmt::format("Assetbundle {0} failed its checksum: the list gives {1}, the download has {2}",
                    front.name, front.md5, front.check->Hex()));
    return Retry(front);
  }
  // A declared length other than the list's size (its error line is the request's own).
  if (front.request->IsLengthRefused()) return Retry(front);
  if (front.request->IsStalled()) {
    Engine::Console::Error(
        fmt::format("Download of assetbundle {0} gave up: no progress for more than {1} seconds", front.name,
                    DownloadRequest::kNoProgressSeconds));
    return Turn::Failed;
  }
  return Turn::Waiting;
}

Turn DownloadRun::Retry(BundleInFlight& bundle) {
  if (bundle.retried) {
    Engine::Console::Error(
        fmt::format("Download of assetbundle {0} failed twice, the update stops", bundle.name));
    return Turn::Failed;
  }
  bundle.retried = true;
  bundle.bytes.reset();
  bundle.check.reset();
  Issue(bundle);  // its clock runs from now: it is the front
  return Turn::Waiting;
}

void DownloadRun::Record(const BundleInFlight& bundle) {
  Engine::Console::Log("WriteAllBytes:" + ResStaging::StagingFolder() + bundle.name);
  m_host.tmpMd5_info->AddAssetBundleMD5(bundle.name, bundle.md5, static_cast<std::int32_t>(bundle.size));
  m_stagedBytes += bundle.size;
}

void DownloadRun::ShowProgress(std::int64_t doneBytes) {
  const std::int64_t doneKb = doneBytes / 1024;
  m_host.ShowStatus(fmt::format("下载更新内容 ({0:.2f}MB/{1:.2f}MB)", static_cast<float>(doneKb) / 1024.0f,
                                static_cast<float>(m_totalKb) / 1024.0f));
  // Below one kilobyte in all there is no fraction to show.
  m_host.SetProgress(m_totalKb > 0 ? static_cast<float>(doneKb) / static_cast<float>(m_totalKb) : 0.0f);
}

Engine::Routine DownloadRun::DownloadInOrder(bool& failed) {
  failed = false;
  if (m_names.empty()) co_return;
  ResStaging::MakeStagingFolder();  // a failure shows in the first write
  // Whole once (with the entries blanked by the plan, and without a record a kill may have cut off), then
  // only the records of each frame are appended: saving stays as cheap for the last bundle as for the first.
  SaveProgressList({});
  Md5Worker worker;
  std::deque<BundleInFlight> window;
  for (;;) {
    FillWindow(window);
    if (window.empty()) break;
    PollWindow(window, worker);
    std::vector<std::string> recorded;
    Turn turn = Turn::Waiting;
    while (!window.empty() && (turn = TakeFront(window.front())) == Turn::Staged) {
      recorded.push_back(window.front().name);
      window.pop_front();
      StartFrontClock(window);
    }
    // Saved before the window is refilled, so that a kill at any moment costs at most the requests the
    // window holds: those recorded since the last save were among them.
    if (!recorded.empty()) SaveProgressList(recorded);
    if (turn == Turn::Failed) {
      failed = true;
      break;
    }
    std::int64_t inFlight = 0;
    for (const BundleInFlight& bundle : window)
      inFlight += bundle.bytes ? bundle.size : bundle.request->ReceivedSize();
    ShowProgress(m_stagedBytes + inFlight);
    // After a recording, the refilled window is looked at in the same frame: its bundles may be done.
    if (!recorded.empty()) continue;
    // The next frame, or sooner when a bundle's transfer ends or the front's checksum is done.
    co_await Engine::NextFrameOr{[&window] {
      const BundleInFlight& front = window.front();
      return (front.check && front.check->IsDone()) ||
             std::any_of(window.begin(), window.end(),
                         [](const BundleInFlight& b) { return !b.bytes && b.request->TransferEnded(); });
    }};
  }
  for (BundleInFlight& bundle : window) bundle.request->ClearAll();
}

bool DownloadRun::Commit() {
  std::string error;
  const std::string listName(AssetBundleManager::kAssetbundleMD5FileName);
  if (!ResStaging::Stage(m_manifestName, m_manifestRequest->DownBytes(), error) ||
      !ResInstall::InstallChecksumList(ResStaging::StagingFolder() + listName, *m_remote, error)) {
    Engine::Console::Error("Stage manifest and checksum list failed, err:" + error);
    return false;
  }
  std::vector<std::string> moves;
  for (const std::string& name : m_remote->m_AssetBundleMD5.Keys()) {
    if (m_host.tmpMd5_info->m_AssetBundleMD5.ContainsKey(name) &&
        m_host.tmpMd5_info->GetAssetBundleMD5(name) == m_remote->GetAssetBundleMD5(name))
      moves.push_back(name);
  }
  moves.push_back(m_manifestName);
  moves.push_back(listName);
  Engine::Console::Log(fmt::format("Installing the resource update: {0} files", moves.size()));
  if (!ResStaging::Commit(moves, error)) {
    Engine::Console::Error("Install resource update failed, err:" + error);
    return false;
  }
  AssetBundleManager::m_ExternalABMD5Info = m_remote;
  Engine::Console::Log("Resource update installed");
  return true;
}

void DownloadRun::Finish(bool failed) {
  if (!failed) failed = !Commit();
  if (failed) SaveProgressList({});
  m_host.isDownloading = false;
}

}  // namespace

Engine::Routine CheckAndDownloadRes(ResDownloadHost& host, BundleWindow window) {
  Engine::Console::Log("CheckAndDownloadRes!!!");
  host.SetProgress(0.0f);
  co_await Engine::NextFrame{};

  DownloadRun run(host, window);
  bool fetched = false;
  co_await run.Fetch(fetched);
  if (!fetched || !run.ReadRemoteList()) co_return;
  run.Plan();
  co_await run.Confirm();
  bool failed = false;
  co_await run.DownloadInOrder(failed);
  run.Finish(failed);
}

}  // namespace HarlGame
