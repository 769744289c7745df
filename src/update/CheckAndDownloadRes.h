#pragma once
// The resource download: brings the external bundle folder up to the bundles the update server lists.
//
// CheckAndDownloadRes runs in small steps:
//   fetch    the server's manifest (named by the platform folder name) and checksum list
//            ("assetbundlemd5.txt", followed by AppConst::MiniGameId when it is 1 or more), each within a
//            sane size; a list that the reader had to cut, or cannot read, ends the run with an error line
//   plan     the bundles whose remote checksum is neither staged already (the progress list
//            "assetbundlemd5.txt.tmp") nor the one the bundle manager would load now; names that are not
//            plain file names are refused with an error line and left out of everything installed
//   confirm  a download of a kilobyte or more asks first (through the controller, which skips the
//            question on a local network); after start-up it asks for a restart instead
//   download in list order, a few requests ahead (BundleWindow), with the status line
//            "下载更新内容 (xx.xxMB/yy.yyMB)" counting the bytes of every request and the progress bar
//   verify   each bundle's declared length against the list's size and its MD5 against the list's
//            checksum; a bundle that fails either is fetched once more, then the run fails; a good bundle
//            is staged (update/ResStaging.h), both off the main thread, then, in list order, logged
//            ("WriteAllBytes:" + path) and recorded in the progress list, which is saved whole before the
//            first request and then has the records of every frame that recorded any appended to it,
//            before any further request is issued, so a kill costs at most the requests in flight
//   commit   once every bundle is staged: the manifest, the list and the staged bundles move into the
//            external folder together (ResStaging::Commit), and the bundle manager takes the new list
// The task reports no outcome and raises nothing for ordinary failures: a stalled or failed manifest or list
// ends it with the folder unchanged; a stalled bundle (logged by name), a bundle that failed twice or a file
// that cannot be written saves the progress list and leaves the old version whole in the folder, so the
// next run goes on after the last bundle staged.
//
// Preconditions: the bundle manager's checksum lists are loaded (AssetBundleManager::InitializeMD5Info),
// so that AssetBundleManager::GetAssetBundleMD5 answers. The controller outlives the routine: start it
// with the controller as its owner.
//
// Thread rules: main thread only (a routine of the engine's runner); only the checksums and the writes of
// staged bundles happen on a thread of the task's own.
#include <cstddef>
#include <cstdint>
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

// How far the download runs ahead of the bundle it waits for: at most `requests` bundle requests at once,
// and, beyond the first, only while the bundles in flight or waiting to be staged add up to at most
// `bytes` (sizes from the list), so memory stays bounded whatever the bundles weigh.
struct BundleWindow {
  std::size_t requests = 8;
  std::int64_t bytes = 16 * 1024 * 1024;
};

// The resumable task; a window of 1 request downloads strictly one bundle after the other.
Engine::Routine CheckAndDownloadRes(ResDownloadHost& host, BundleWindow window = {});

}  // namespace HarlGame
