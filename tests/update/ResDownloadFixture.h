#pragma once
// The resource download against the update server on loopback: a served update folder ("res/Linux/..."),
// a persistent-data folder of its own, the bundle manager's current checksum list, and a controller stand-in
// that records what the download shows. Frames run without advancing the clock, so only a test moves
// the engine clock past the 4-second rule; the clock starts at 100 s, as in an application that has run
// for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/AssetBundleMD5Infos.h"
#include "assets/AssetBundleManager.h"
#include "core/AppConst.h"
#include "engine/Application.h"
#include "engine/Routine.h"
#include "engine/assets/Md5.h"
#include "enginenet/EngineNetFixture.h"
#include "support/CoreFixture.h"
#include "update/CheckAndDownloadRes.h"

namespace UpdateTesting {

namespace fs = std::filesystem;
using Bytes = EngineNetTesting::Bytes;
using HarlGame::AssetBundles::AssetBundleManager;
using HarlGame::AssetBundles::AssetBundleMD5Infos;

// Bytes of one version of a file: differ from position to position and from version to version.
inline Bytes Content(std::size_t size, int version) {
  Bytes bytes = EngineNetTesting::Pattern(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(bytes[i] + version * 31);
  return bytes;
}

inline Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The checksum text of Content(size, version), as the bundle builder writes it.
inline std::string Md5Of(std::size_t size, int version) {
  return Engine::Md5::Digest(Content(size, version)).ToString();
}

// Records what the download asks of the controller; answers the confirmation prompt when told to.
class RecordingHost : public HarlGame::ResDownloadHost {
 public:
  void ShowUpdateResTip(float needUpdateSize) override {
    tips.push_back(needUpdateSize);
    if (confirmAtOnce) isConfirmUpdateRes = false;
  }
  void ShowUpdateResTipAndRestart() override { ++restartPrompts; }
  void SetProgress(float value) override { progress.push_back(value); }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }

  bool confirmAtOnce = true;
  std::vector<float> tips;
  int restartPrompts = 0;
  std::vector<float> progress;
  std::vector<std::string> statuses;
};

struct Bundle {
  std::string name;
  std::size_t size;
  int version;  // of its content and checksum
};

class ResDownloadTest : public TestSupport::CoreTest, protected EngineNetTesting::LoopbackServer {
 protected:
  ResDownloadTest() : persistent(folder.Root().string() + "-persistent") {
    clock->Advance(100.0);
    fs::create_directories(persistent);
    Engine::Application::SetPersistentDataPath(persistent.string());
    AssetBundleManager::m_InnerABMD5Info = std::make_shared<AssetBundleMD5Infos>();
    host.dUrl = Url("/res/Linux/");
  }
  ~ResDownloadTest() override {
    HarlGame::AppConst::ResVersion = savedResVersion;
    HarlGame::AppConst::MiniGameId = savedMiniGameId;
    std::error_code ec;
    fs::remove_all(persistent, ec);
  }

  fs::path External() const { return persistent / "Linux"; }
  fs::path Staging() const { return persistent / "Linux.staging"; }
  fs::path ServedFile(const std::string& name) const { return folder.Root() / "res/Linux" / name; }

  // The server's bundles, their checksum list (under `listName`) and a manifest of `manifestVersion`.
  void Serve(const std::vector<Bundle>& bundles, int manifestVersion = 2,
             const std::string& listName = "assetbundlemd5.txt") {
    AssetBundleMD5Infos list;
    for (const Bundle& bundle : bundles) {
      list.AddAssetBundleMD5(bundle.name, Md5Of(bundle.size, bundle.version),
                             static_cast<std::int32_t>(bundle.size));
      // Served even under a path-like name (where it lands inside the served folder), so that a client
      // which asked for it would get it.
      if (bundle.name != ".." && bundle.name != ".")
        folder.Write("res/Linux/" + bundle.name, Content(bundle.size, bundle.version));
    }
    fs::create_directories(folder.Root() / "res/Linux");
    list.SerializeToFile(ServedFile(listName).string());
    folder.Write("res/Linux/Linux", Content(300, manifestVersion));
  }

  // What the client has now: the bundle manager's list names these versions.
  void Current(const std::vector<Bundle>& bundles) {
    for (const Bundle& bundle : bundles)
      AssetBundleManager::m_InnerABMD5Info->AddAssetBundleMD5(bundle.name, Md5Of(bundle.size, bundle.version),
                                                              static_cast<std::int32_t>(bundle.size));
  }

  Engine::RoutineHandle Start(HarlGame::BundleWindow window = {}) {
    return Engine::Routines::Start(HarlGame::CheckAndDownloadRes(host, window));
  }

  // Runs frames until `done` holds, the clock moving `secondsPerFrame` in each (standing still by
  // default); false when it did not hold within 10 s.
  bool FramesUntil(const std::function<bool()>& done, double secondsPerFrame = 0.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame(secondsPerFrame);
      ++framesRun;
      std::this_thread::yield();
    }
    return true;
  }
  bool RunToEnd(const Engine::RoutineHandle& task, double secondsPerFrame = 0.0) {
    return FramesUntil([&] { return task.IsDone(); }, secondsPerFrame);
  }
  // Runs a task whose request the server has stalled to its end, the clock moving half a second a frame:
  // the request is given up 4 s after the last bytes the client took, whenever they came, so the test
  // need not know when the bytes sent before the stall were taken.
  bool RunThroughStall(const Engine::RoutineHandle& task) { return RunToEnd(task, 0.5); }

  // Paths (without the query) of the requests the server answered, waiting for at least `count`.
  std::vector<std::string> ServedPaths(std::size_t count = 0) {
    std::vector<std::string> paths;
    for (const auto& request : Served(count)) paths.push_back(request.path);
    return paths;
  }

  fs::path persistent;
  RecordingHost host;
  int framesRun = 0;

 private:
  std::string savedResVersion = HarlGame::AppConst::ResVersion;
  std::int32_t savedMiniGameId = HarlGame::AppConst::MiniGameId;
};

}  // namespace UpdateTesting
