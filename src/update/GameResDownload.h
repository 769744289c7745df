#pragma once
// The controller of the boot scene's download panel, on the object "ResDownloadUI". While that object is
// active at start-up the host leaves the registration of its logic systems to this controller, which:
//   asks the update server for the version document (retrying silently for 5 seconds, then asking);
//   decides from it whether the client package or the resources must be updated; discards resources
//   downloaded for an older client; lets the resource download run; then completes start-up: bundle
//   checksum lists and manifests, the script archive, GameApp::RegistAllSystem, panel hidden.
// It stays for the rest of the run: a resume after a pause of more than a minute checks the version again
// (as long as the last document offered a resource update), and a resource download found then ends in
// the restart prompt.
//
// Panel layout, found when the component is created (paths below the child "Panel" of its object):
//   "DownLoad/ProgressBar"      Slider   progress bar
//   "DownLoad/LoadText"         object   holder of the status line (hidden at creation)
//   "DownLoad/LoadText/Text"    Text     status line (emptied at creation)
//   "TextVersion"               Text     latest resource version (emptied at creation)
//   "MsgTip"                    object   prompt dialog (hidden at creation), see update/MsgTip.h
// A missing piece is reported on the error channel when the component is created; what would be shown on
// it is then skipped.
//
// State: `phase` says what the controller is doing (below); `task` is the routine it runs (the start-up
// routine, or the resource download after start-up), so nothing starts a second one beside it.
//   Countdown        start-up (or, after start-up, the download when a resource update is due) runs once
//                    countdownFrames frames have passed: 2 at construction and after a handled document
//   CheckingVersion  a series of version requests runs
//   AskingUser       a prompt decides (the client is too old, or the version requests failed)
//   StartingUp       the start-up routine runs
//   Downloading      after start-up: the resource download runs (it ends in the restart prompt)
//   Idle             start-up has completed and nothing runs
// A resume after a long pause checks the version again only when Idle: during start-up the check made for
// it stands, and a second check would start a second start-up beside the first.
//
// The fields are public: the resource download (update/CheckAndDownloadRes.h, through ResDownloadHost,
// which holds the fields it shares) and the client package download work on them. Thread rules: main
// thread only, like every component.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "update/CheckAndDownloadRes.h"

namespace HarlGame {

class GameResDownload : public Engine::Behaviour, public ResDownloadHost {
 public:
  GameResDownload();
  const char* TypeName() const override { return "GameResDownload"; }

  // The panel's objects (null handles when the panel lacks them).
  Engine::Handle<Engine::GameObject> panel;
  Engine::Handle<Engine::UI::Slider> progressImage;
  Engine::Handle<Engine::GameObject> loadTextGo;
  Engine::Handle<Engine::UI::Text> loadText;
  Engine::Handle<Engine::UI::Text> versionText;
  Engine::Handle<Engine::GameObject> msgTip;

  enum class Phase { Countdown, CheckingVersion, AskingUser, StartingUp, Downloading, Idle };

  // From ResDownloadHost: dUrl (AppConst::ResUpdateUrl + platform folder name + "/"), tmpMd5_info,
  // isDownloading, isDownloadEnd (start-up has completed; set once, never cleared), isConfirmUpdateRes.
  Phase phase = Phase::Countdown;
  int countdownFrames = 2;
  // The start-up routine, then the download after start-up; empty before the first.
  Engine::RoutineHandle task;
  // AppConst::ResVersion at construction: the resources shipped with this client package.
  std::string initResVersion;
  // Calendar time of the last pause (engine/PlatformClock.h ticks); 0 until the first pause.
  std::int64_t pauseTime = 0;
  // Engine time at which the current series of version requests began.
  float requestWwwTime = 0.0f;

  // Starts a version check (nothing while AppConst::IsResUpdate is off).
  void CheckResUpdate();
  // Goes on in two frames (the document was handled, or there is none to wait for).
  void CountDown();
  // Handles the version document's text (update/VersionInfo.h). An erroneous one (code not 0, a member
  // missing or mistyped, a version that cannot be compared) is logged, and start-up goes on in two frames
  // without a resource download. Otherwise: the external bundle folder is deleted (and "resVersion" set to
  // initResVersion) when it was filled for another client package or a newer client is offered;
  // AppConst::IsResUpdate, ResUpdateUrl, ClientUpdateUrl and ResVersion are taken from the document; then
  // either the client prompt is shown (start-up waits for the user) or start-up goes on in two frames.
  // Without a platform folder name nothing is deleted: the folder would be the persistent-data folder.
  void HandleVersionInfo(const std::string& info);
  // Asks before a resource download of `needUpdateSize` megabytes; on a local-area network it does not
  // ask and clears isConfirmUpdateRes at once.
  void ShowUpdateResTip(float needUpdateSize) override;
  // Shows the panel again and tells the user that new resources need a restart; both buttons quit.
  void ShowUpdateResTipAndRestart() override;
  // The client-too-old prompt: OK downloads an ".apk" address and hands it to the installer, quits for an
  // empty one, opens any other; Cancel quits.
  void ShowUpdateClientTip(const std::string& clientUrl);
  // Downloads the client package to the persistent-data folder's "client.apk" and calls the activity's
  // installApk with its path; on a stalled download it offers a retry.
  Engine::Routine DownLoadApk(std::string clientUrl);
  // Sets the progress bar to floor(value * 48) / 48: the bar moves in 48 steps.
  void SetProgress(float value) override;
  // Shows the status holder with `text` in the status line.
  void ShowStatus(const std::string& text) override;

  // Splits both at every "." and scans v1's parts in order: true as soon as a part of v1 is greater than
  // v2's part at the same position (a smaller part does not end the scan: 1.0.5 against 2.0.0 is true);
  // false when v1's parts are exhausted. Parts of v2 beyond v1's are ignored. Raises VersionInfoError
  // (update/VersionInfo.h) when v2 runs out of parts first or a part is not a decimal 32-bit integer.
  static bool compareResVersion(const std::string& resVersion1, const std::string& resVersion2);

  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnApplicationPause(bool pause) override;

 private:
  Engine::Routine RequestVersionInfoByWWW();
  Engine::Routine UpdateResDownload();
  Engine::Routine RunResourceDownload();
  Engine::Routine LoadChecksumLists();
  void StartVersionRequest();
  // The task has ended (or was stopped): nothing runs any more.
  void SettleFinishedTask();
  void ShowApkRetryTip(const std::string& clientUrl);
  void ShowDialog(const std::string& content, std::function<void()> okCb, std::function<void()> cancelCb);
  void HideDialog();
  void ComputeDownloadUrl();
  void ResetExternalFolder();
  void SaveProgressList();
};

}  // namespace HarlGame
