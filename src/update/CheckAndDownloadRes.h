#pragma once
// The resource download: brings the external bundle folder up to the bundles the update server lists.
//
// CheckAndDownloadRes fetches the server's manifest (named by the platform folder name) and checksum list
// ("assetbundlemd5.txt", followed by AppConst::MiniGameId when it is 1 or more), picks the bundles whose
// remote checksum is neither in the progress list ("assetbundlemd5.txt.tmp") nor the one the bundle manager
// would load now, asks before a download of a kilobyte or more (through the controller, which skips the
// question on a local network), downloads them with the status line "下载更新内容 (xx.xxMB/yy.yyMB)" and
// the progress bar, and installs the manifest and list as "assetbundlemd5.txt" once every bundle is in.
// Every file goes in through ResInstall (old or new, never half). Names that are not plain file names are
// refused with an error line and never written. The task reports no outcome and raises nothing for
// ordinary failures: a stalled or failed manifest or list request ends it with the folder unchanged; a
// stalled bundle or a file that cannot be written saves the progress list, skips the rest and leaves the
// old manifest and list in force, so the next run goes on after the last bundle recorded.
//
// Bundles are requested a few ahead (requestsInFlight at most, in list order) but taken strictly in list
// order: a bundle is written, logged ("WriteAllBytes:" + path) and recorded in the progress list only after
// every bundle before it; a bundle already complete when its turn comes is taken in the same frame; when
// the bundle whose turn it is stalls, every request in flight is released and nothing after it is
// recorded.
//
// Preconditions: the bundle manager's checksum lists are loaded (AssetBundleManager::InitializeMD5Info),
// so that AssetBundleManager::GetAssetBundleMD5 answers. The controller outlives the routine: start it
// with the controller as its owner.
//
// Thread rules: main thread only (a routine of the engine's runner).
#include <cstddef>
#include <memory>
#include <string>

#include "assets/AssetBundleMD5Infos.h"
#include "engine/Routine.h"

namespace HarlGame {

// What the resource download shares with the hot-update controller (GameResDownload) and needs of its
// panel.
class ResDownloadHost {
 public:
  virtual ~ResDownloadHost() = default;

  // Base address of the bundle downloads, ending in "/".
  std::string dUrl;
  // The progress list of the running download (made by the task); the controller saves it on pause and
  // resume while isDownloading is set.
  std::shared_ptr<AssetBundles::AssetBundleMD5Infos> tmpMd5_info;
  bool isDownloading = false;
  // Start-up has completed: a download found now asks for a restart instead.
  bool isDownloadEnd = false;
  // Set while the download waits for the user's confirmation; the prompt's OK clears it.
  bool isConfirmUpdateRes = false;

  // Asks before downloading needUpdateSize megabytes (or clears isConfirmUpdateRes at once on a local
  // network).
  virtual void ShowUpdateResTip(float needUpdateSize) = 0;
  virtual void ShowUpdateResTipAndRestart() = 0;
  // Sets the progress bar to floor(value * 48) / 48.
  virtual void SetProgress(float value) = 0;
  // Shows the status holder with this status line.
  virtual void ShowStatus(const std::string& text) = 0;
};

// Bundle requests issued ahead of the one being taken.
inline constexpr std::size_t kBundleRequestsInFlight = 8;

// The resumable task; 1 request in flight downloads strictly one bundle after the other.
Engine::Routine CheckAndDownloadRes(ResDownloadHost& host,
                                    std::size_t requestsInFlight = kBundleRequestsInFlight);

}  // namespace HarlGame
