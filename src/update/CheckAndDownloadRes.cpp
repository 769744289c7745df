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
#include "update/ResInstall.h"

namespace HarlGame {
namespace {

using AssetBundles::AssetBundleManager;
using AssetBundles::AssetBundleMD5Infos;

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

bool Install(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string error;
  if (ResInstall::InstallFile(path, bytes, error)) return true;
  Engine::Console::Error(fmt::format("WriteAllBytes failed:{0}, err:{1}", path, error));
  return false;
}

void SaveProgressList(const std::string& path, const AssetBundleMD5Infos& list) {
  std::string error;
  if (!ResInstall::InstallChecksumList(path, list, error))
    Engine::Console::Error(fmt::format("Save progress list {0} failed, err:{1}", path, error));
}

struct BundleRequest {
  std::string name;
  std::unique_ptr<DownloadRequest> request;
};

}  // namespace

Engine::Routine CheckAndDownloadRes(ResDownloadHost& host, std::size_t requestsInFlight) {
  Engine::Console::Log("CheckAndDownloadRes!!!");
  host.SetProgress(0.0f);
  const std::string manifestName = AssetBundles::Utility::GetPlatformName().value_or(std::string());
  co_await Engine::NextFrame{};

  DownloadRequest manifestRequest(host.dUrl + manifestName);
  while (!manifestRequest.Update()) {
    if (manifestRequest.IsStalled()) {
      manifestRequest.ClearAll();
      co_return;
    }
    co_await Engine::NextFrame{};
  }

  DownloadRequest listRequest(host.dUrl + std::string(AssetBundleManager::kAssetbundleMD5FileName) +
                              ChecksumListSuffix());
  while (!listRequest.Update()) {
    if (listRequest.IsStalled()) {
      listRequest.ClearAll();
      manifestRequest.ClearAll();
      co_return;
    }
    co_await Engine::NextFrame{};
  }

  const std::string folder = ResInstall::ExternalFolder();
  FileUtil::CreateDir(folder.substr(0, folder.size() - 1));
  const std::string progressPath = folder + std::string(AssetBundleManager::kAssetbundleMD5TempFileName);
  host.tmpMd5_info = LoadProgressList(progressPath);
  host.isDownloading = true;

  std::shared_ptr<AssetBundleMD5Infos> remote;
  try {
    remote = std::make_shared<AssetBundleMD5Infos>(listRequest.DownBytes());
  } catch (const Engine::Error& e) {
    Engine::Console::Error(
        fmt::format("Read remote checksum list {0} failed, err:{1}", listRequest.Url(), e.what()));
  }
  if (!remote) {
    host.isDownloading = false;
    co_return;
  }

  std::vector<std::string> names;
  std::int64_t totalBytes = 0;
  for (const std::string& name : remote->m_AssetBundleMD5.Keys()) {
    if (!ResInstall::IsPlainFileName(name)) {
      Engine::Console::Error(
          fmt::format("Refused remote assetbundle name:{0}, it is not a plain file name", name));
      continue;
    }
    const std::string remoteMd5 = remote->GetAssetBundleMD5(name);
    if (host.tmpMd5_info->m_AssetBundleMD5.ContainsKey(name) &&
        host.tmpMd5_info->GetAssetBundleMD5(name) == remoteMd5)
      continue;
    const std::string localMd5 = AssetBundleManager::GetAssetBundleMD5(name);
    if (localMd5 == remoteMd5) continue;
    const std::int32_t size = remote->GetAssetBundleSize(name);
    names.push_back(name);
    totalBytes += size;
    Engine::Console::Log(fmt::format("Update Remote Assetbundle:{0}, remote md5:{1}, local md5:{2}, size:{3}",
                                     name, remoteMd5, localMd5, size));
  }

  std::int64_t doneKb = 0;
  const std::int64_t totalKb = totalBytes / 1024;
  if (totalBytes > 1023) {
    host.isConfirmUpdateRes = true;
    if (host.isDownloadEnd) {
      host.ShowUpdateResTipAndRestart();
    } else {
      host.ShowUpdateResTip(static_cast<float>(totalKb) / 1024.0f);
    }
  } else {
    host.isConfirmUpdateRes = false;
  }
  while (host.isConfirmUpdateRes) co_await Engine::NextFrame{};

  bool failed = false;
  std::deque<BundleRequest> inFlight;
  std::size_t next = 0;
  const std::size_t limit = std::max<std::size_t>(requestsInFlight, 1);
  while (next < names.size() || !inFlight.empty()) {
    while (next < names.size() && inFlight.size() < limit) {
      inFlight.push_back({names[next], std::make_unique<DownloadRequest>(host.dUrl + names[next])});
      ++next;
    }
    BundleRequest& current = inFlight.front();
    if (current.request->Update()) {
      const std::int32_t size = remote->GetAssetBundleSize(current.name);
      doneKb += size / 1024;
      const std::string path = folder + current.name;
      if (!Install(path, current.request->DownBytes())) {
        failed = true;
        break;
      }
      Engine::Console::Log("WriteAllBytes:" + path);
      host.tmpMd5_info->AddAssetBundleMD5(current.name, remote->GetAssetBundleMD5(current.name), size);
      inFlight.pop_front();
      continue;  // the next one may be complete already: take it in this frame
    }
    if (current.request->IsStalled()) {
      failed = true;
      break;
    }
    const float done = static_cast<float>(current.request->CurSize() / 1024 + doneKb);
    host.ShowStatus(fmt::format("下载更新内容 ({0:.2f}MB/{1:.2f}MB)", done / 1024.0f,
                                static_cast<float>(totalKb) / 1024.0f));
    // Below one kilobyte in all there is no fraction to show.
    host.SetProgress(totalKb > 0 ? done / static_cast<float>(totalKb) : 0.0f);
    co_await Engine::NextFrame{};
  }
  for (BundleRequest& bundle : inFlight) bundle.request->ClearAll();
  inFlight.clear();

  if (!failed) {
    failed =
        !Install(folder + manifestName, manifestRequest.DownBytes()) ||
        !Install(folder + std::string(AssetBundleManager::kAssetbundleMD5FileName), listRequest.DownBytes());
  }
  if (failed) {
    SaveProgressList(progressPath, *host.tmpMd5_info);
  } else {
    AssetBundleManager::m_ExternalABMD5Info = remote;
    FileUtil::DeleteFile(progressPath);
  }
  host.isDownloading = false;
  manifestRequest.ClearAll();
  listRequest.ClearAll();
}

}  // namespace HarlGame
