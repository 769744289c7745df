// The resource download end to end against the update server on loopback: what it fetches and installs,
// where it stops and how the next run goes on, the prompt thresholds, refused names, and the real
// controller's prompt on a local network and off it.
#include "update/CheckAndDownloadRes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "ResDownloadFixture.h"
#include "engine/FrameLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "update/ResDownloadPanel.h"
#include "update/ResStaging.h"

namespace UpdateTesting {
namespace {

using HarlGame::AppConst;

class CheckAndDownloadResTest : public ResDownloadTest {
 protected:
  // An older installed update: manifest, checksum list and a progress list of an unfinished download.
  void InstallOldUpdate() {
    fs::create_directories(External());
    std::ofstream(External() / "Linux", std::ios::binary) << "old manifest";
    std::ofstream(External() / "assetbundlemd5.txt", std::ios::binary) << "old list";
    std::ofstream(External() / "assetbundlemd5.txt.tmp", std::ios::binary) << "";
  }
  std::map<std::string, Bytes> ExternalFiles() const {
    std::map<std::string, Bytes> files;
    if (!fs::exists(External())) return files;
    for (const auto& entry : fs::directory_iterator(External()))
      files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
  }
  // The bundle files the server was asked for with this resource version (the manifest and the lists
  // left out), once it has recorded at least the `expected` ones.
  std::set<std::string> BundlesServed(const std::string& version, const std::set<std::string>& expected) {
    std::set<std::string> names;
    EngineNetTesting::WaitFor([&] {
      for (const auto& request : server.TakeRequests()) {
        const std::string name = request.path.substr(request.path.rfind('/') + 1);
        if (request.target.ends_with("?version=" + version) && name != "Linux" &&
            !name.starts_with("assetbundlemd5.txt"))
          names.insert(name);
      }
      return std::includes(names.begin(), names.end(), expected.begin(), expected.end());
    });
    return names;
  }
  std::vector<std::string> LogLinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& text : console.Texts(Engine::LogType::Log))
      if (text.starts_with(prefix)) lines.push_back(text);
    return lines;
  }
  static std::vector<std::string> Names(const AssetBundleMD5Infos& list) {
    return list.m_AssetBundleMD5.Keys();
  }
};

TEST_F(CheckAndDownloadResTest, NothingToDownloadStillInstallsTheManifestAndTheList) {
  for (const int miniGameId : {0, 3}) {
    SCOPED_TRACE(miniGameId);
    const std::string listName = miniGameId == 0 ? "assetbundlemd5.txt" : "assetbundlemd5.txt3";
    AppConst::MiniGameId = miniGameId;
    AppConst::ResVersion = "1.1.0." + std::to_string(miniGameId);
    const std::vector<Bundle> bundles{{"a.abd", 2000, 2}, {"b.abd", 3000, 2}};
    Serve(bundles, 2, listName);
    Current(bundles);
    InstallOldUpdate();
    host = RecordingHost();
    host.dUrl = Url("/res/Linux/");
    served.clear();

    ASSERT_TRUE(RunToEnd(Start()));

    EXPECT_TRUE(host.tips.empty());
    EXPECT_EQ(host.restartPrompts, 0);
    EXPECT_FALSE(host.isConfirmUpdateRes);
    EXPECT_FALSE(host.isDownloading);
    EXPECT_EQ(host.progress.front(), 0.0f);
    const std::map<std::string, Bytes> installed{{"Linux", ReadBytes(ServedFile("Linux"))},
                                                 {"assetbundlemd5.txt", ReadBytes(ServedFile(listName))}};
    EXPECT_EQ(ExternalFiles(), installed);  // no progress list, no temporary file left
    ASSERT_TRUE(AssetBundleManager::m_ExternalABMD5Info);
    EXPECT_EQ(AssetBundleManager::m_ExternalABMD5Info->GetAssetBundleMD5("b.abd"), Md5Of(3000, 2));
    std::vector<std::string> targets;
    for (const auto& request : Served(2)) targets.push_back(request.target);
    EXPECT_EQ(targets,
              (std::vector<std::string>{"/res/Linux/Linux?version=" + AppConst::ResVersion,
                                        "/res/Linux/" + listName + "?version=" + AppConst::ResVersion}));
  }
}

TEST_F(CheckAndDownloadResTest, DownloadsWhatChangedAndReportsItInListOrder) {
  const std::size_t k40 = 40 * 1024;
  Serve({{"a.abd", k40, 2}, {"b.abd", k40, 2}, {"c.abd", k40, 2}, {"d.abd", k40, 2}, {"e.abd", k40, 2}});
  Current({{"a.abd", k40, 2}, {"b.abd", k40, 1}, {"c.abd", k40, 1}, {"d.abd", k40, 1}});
  fs::create_directories(External());
  AssetBundleMD5Infos progress;  // an earlier run staged c (this version) and d (an older one)
  progress.AddAssetBundleMD5("c.abd", Md5Of(k40, 2), k40);
  progress.AddAssetBundleMD5("d.abd", Md5Of(k40, 1), k40);
  progress.SerializeToFile((External() / "assetbundlemd5.txt.tmp").string());
  fs::create_directories(Staging());
  std::ofstream(Staging() / "c.abd", std::ios::binary)
      .write(reinterpret_cast<const char*>(Content(k40, 2).data()), static_cast<std::streamsize>(k40));
  std::ofstream(Staging() / "d.abd", std::ios::binary) << "older";

  ASSERT_TRUE(RunToEnd(Start()));

  const std::set<std::string> changed{"b.abd", "d.abd", "e.abd"};
  EXPECT_EQ(BundlesServed(AppConst::ResVersion, changed), changed);
  for (const char* name : {"b.abd", "c.abd", "d.abd", "e.abd"})
    EXPECT_EQ(ReadBytes(External() / name), Content(k40, 2)) << name;
  EXPECT_FALSE(fs::exists(External() / "a.abd"));
  EXPECT_FALSE(fs::exists(External() / "assetbundlemd5.txt.tmp"));
  EXPECT_FALSE(fs::exists(Staging()));
  EXPECT_EQ(ReadBytes(External() / "assetbundlemd5.txt"), ReadBytes(ServedFile("assetbundlemd5.txt")));

  const std::string v1 = Md5Of(k40, 1), v2 = Md5Of(k40, 2);
  EXPECT_EQ(LogLinesStartingWith("Update Remote Assetbundle:"),
            (std::vector<std::string>{
                "Update Remote Assetbundle:b.abd, remote md5:" + v2 + ", local md5:" + v1 + ", size:40960",
                "Update Remote Assetbundle:d.abd, remote md5:" + v2 + ", local md5:" + v1 + ", size:40960",
                "Update Remote Assetbundle:e.abd, remote md5:" + v2 + ", local md5:, size:40960"}));
  const std::string stagingPath = Staging().string() + "/";
  EXPECT_EQ(LogLinesStartingWith("WriteAllBytes:"),
            (std::vector<std::string>{"WriteAllBytes:" + stagingPath + "b.abd",
                                      "WriteAllBytes:" + stagingPath + "d.abd",
                                      "WriteAllBytes:" + stagingPath + "e.abd"}));
  EXPECT_EQ(Names(*host.tmpMd5_info), (std::vector<std::string>{"c.abd", "d.abd", "b.abd", "e.abd"}));
  EXPECT_EQ(host.tmpMd5_info->GetAssetBundleMD5("d.abd"), v2);

  // 120 KiB: asked about as 120 / 1024 MB; the status line counts whole kilobytes in MB of 1024 KB.
  EXPECT_EQ(host.tips, std::vector<float>{120.0f / 1024.0f});
  // "下载更新内容 (<n>.<nn>MB/0.12MB)", checked by hand: g++ 12 warns falsely inside <regex> when optimising.
  const std::string prefix = "下载更新内容 (", suffix = "MB/0.12MB)";
  for (const std::string& text : host.statuses) {
    ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(suffix)) << text;
    const std::string amount = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    const auto dot = amount.find('.');
    EXPECT_TRUE(dot != std::string::npos && dot > 0 && amount.size() == dot + 3 &&
                std::all_of(amount.begin(), amount.end(),
                            [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); }))
        << text;
  }
  // Every request's bytes count, those ahead of their turn too: the line and the bar end at the total.
  ASSERT_FALSE(host.statuses.empty());
  EXPECT_EQ(host.statuses.back(), "下载更新内容 (0.12MB/0.12MB)");
  EXPECT_TRUE(std::is_sorted(host.progress.begin(), host.progress.end()));
  EXPECT_EQ(host.progress.back(), 1.0f);
}

// The server holds back the first bundle's answer while the ones requested ahead of their turn arrive
// whole; when the first comes, it and all the others are staged in that one frame, in list order.
TEST_F(CheckAndDownloadResTest, BundlesAlreadyCompleteWhenTheirTurnComesAreTakenInTheSameFrame) {
  std::vector<Bundle> bundles;
  for (int i = 1; i <= 5; ++i) bundles.push_back({"b" + std::to_string(i) + ".abd", 2048, 2});
  Serve(bundles);
  Fault("/res/Linux/b1.abd:delay=1500,times=1");

  const auto task = Start();
  // The bar counts the bytes of every request: at 8 of 10 KB, b2 to b5 have come whole, and the next frame
  // hands them to the checksum thread, ahead of b1, whose digest is then the last to be done.
  ASSERT_TRUE(FramesUntil([&] { return !host.progress.empty() && host.progress.back() >= 0.8f; }));
  Frame(0.0);
  ASSERT_EQ(host.progress.back(), 0.8f) << "b1 came before the others were taken";
  ASSERT_TRUE(LogLinesStartingWith("WriteAllBytes:").empty());
  ASSERT_TRUE(FramesUntil([&] { return !LogLinesStartingWith("WriteAllBytes:").empty(); }));
  std::vector<std::string> written;
  for (const Bundle& bundle : bundles)
    written.push_back("WriteAllBytes:" + (Staging() / bundle.name).string());
  EXPECT_EQ(LogLinesStartingWith("WriteAllBytes:"), written);
  ASSERT_TRUE(RunToEnd(task));
}

// With frames a second apart, the whole download runs in the wait after the frame in which its first step's
// wait ends: each request, checksum and install goes on as soon as the one before has completed on its
// thread, and the next frame never begins.
TEST_F(CheckAndDownloadResTest, EachStepGoesOnBetweenFramesAsSoonAsWhatItWaitsForHasCompleted) {
  Serve({{"a.abd", 5000, 2}, {"b.abd", 9000, 2}, {"c.abd", 300, 2}});
  Current({{"a.abd", 5000, 1}, {"b.abd", 9000, 1}, {"c.abd", 300, 2}});
  int endedInFrame = -1;
  auto download = [&]() -> Engine::Routine {
    co_await HarlGame::CheckAndDownloadRes(host);
    endedInFrame = Engine::Time::frameCount();
    Engine::Application::Quit();
  };
  Engine::Routines::Start(download());  // its first wait ends in frame 1
  Engine::Application::SetTargetFrameRate(1);
  Engine::RunOptions options;
  options.maxFrames = 10;

  EXPECT_EQ(Engine::FrameLoop::Run(options), 1);
  EXPECT_EQ(endedInFrame, 1);
  EXPECT_EQ(ReadBytes(External() / "a.abd"), Content(5000, 2));
  EXPECT_EQ(ReadBytes(External() / "b.abd"), Content(9000, 2));
  EXPECT_EQ(ReadBytes(External() / "Linux"), ReadBytes(ServedFile("Linux")));
}

// The third of five bundles stalls: the first two are staged and recorded, nothing after the third is
// staged or recorded (though it may have been requested ahead); the folder keeps the old version whole: no
// new bundle beside the old manifest and list. The next run fetches exactly the third, fourth and fifth
// and installs all five with the new manifest and list.
class ResumeTest : public CheckAndDownloadResTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ResumeTest, AStalledBundleEndsTheRunAndTheNextRunGoesOnAfterTheLastOneRecorded) {
  const std::size_t k64 = 64 * 1024;
  std::vector<Bundle> bundles;
  for (int i = 1; i <= 5; ++i) bundles.push_back({"b" + std::to_string(i) + ".abd", k64, 2});
  Serve(bundles);
  InstallOldUpdate();
  fs::remove(External() / "assetbundlemd5.txt.tmp");
  Fault("/res/Linux/b3.abd:stall-after=100,times=1");
  AppConst::ResVersion = "run1";

  const auto first = Start({GetParam()});
  // The server has begun the stalled answer (its rule is used up), and b2 is staged and recorded.
  ASSERT_TRUE(FramesUntil(
      [&] { return server.Faults().empty() && LogLinesStartingWith("WriteAllBytes:").size() == 2; }));
  Frames(3);
  EXPECT_FALSE(first.IsDone());
  ASSERT_TRUE(RunThroughStall(first));

  auto files = ExternalFiles();
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files["Linux"], Bytes({'o', 'l', 'd', ' ', 'm', 'a', 'n', 'i', 'f', 'e', 's', 't'}));
  EXPECT_EQ(files["assetbundlemd5.txt"], Bytes({'o', 'l', 'd', ' ', 'l', 'i', 's', 't'}));
  EXPECT_EQ(Names(AssetBundleMD5Infos(files["assetbundlemd5.txt.tmp"])),
            (std::vector<std::string>{"b1.abd", "b2.abd"}));
  EXPECT_EQ(ReadBytes(Staging() / "b1.abd"), Content(k64, 2));
  EXPECT_EQ(ReadBytes(Staging() / "b2.abd"), Content(k64, 2));
  EXPECT_FALSE(fs::exists(Staging() / "b3.abd"));
  EXPECT_FALSE(AssetBundleManager::m_ExternalABMD5Info);
  EXPECT_FALSE(host.isDownloading);
  EXPECT_EQ(console.Texts(Engine::LogType::Error),
            std::vector<std::string>{
                "Download of assetbundle b3.abd gave up: no progress for more than 4 seconds"});

  AppConst::ResVersion = "run2";
  host = RecordingHost();
  host.dUrl = Url("/res/Linux/");
  ASSERT_TRUE(RunToEnd(Start({GetParam()})));

  const std::set<std::string> rest{"b3.abd", "b4.abd", "b5.abd"};
  EXPECT_EQ(BundlesServed("run2", rest), rest);
  files = ExternalFiles();
  EXPECT_EQ(files.size(), 7u);
  for (const Bundle& bundle : bundles) EXPECT_EQ(files[bundle.name], Content(k64, 2)) << bundle.name;
  EXPECT_EQ(files["Linux"], ReadBytes(ServedFile("Linux")));
  EXPECT_EQ(files.count("assetbundlemd5.txt.tmp"), 0u);
  EXPECT_FALSE(fs::exists(Staging()));
}

INSTANTIATE_TEST_SUITE_P(RequestsInFlight, ResumeTest, ::testing::Values(1u, 3u, 8u));

TEST_F(CheckAndDownloadResTest, AManifestOrListThatCannotBeFetchedChangesNothing) {
  const struct {
    const char* fault;
    bool stalls;  // ends only once the clock has moved past the 4-second rule
  } cases[] = {
      {"/res/Linux/Linux:status=404,times=1", false},
      {"/res/Linux/assetbundlemd5.txt:status=500,times=1", false},
      {"/res/Linux/assetbundlemd5.txt:no-length,times=1", false},
      {"/res/Linux/Linux:stall-after=10,times=1", true},
      {"/res/Linux/assetbundlemd5.txt:drop-after=10,times=1", true},
  };
  Serve({{"a.abd", 5000, 2}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    InstallOldUpdate();
    const auto before = ExternalFiles();
    host = RecordingHost();
    host.dUrl = Url("/res/Linux/");
    Fault(c.fault);

    const auto task = Start();
    if (c.stalls) {
      ASSERT_TRUE(FramesUntil([&] { return server.Faults().empty(); }));
      Frames(5);
      EXPECT_FALSE(task.IsDone());
      ASSERT_TRUE(RunThroughStall(task));
    } else {
      ASSERT_TRUE(RunToEnd(task));
    }

    EXPECT_EQ(ExternalFiles(), before);
    EXPECT_TRUE(host.tips.empty());
    EXPECT_FALSE(host.isDownloading);
    EXPECT_FALSE(AssetBundleManager::m_ExternalABMD5Info);
  }
  EXPECT_TRUE(BundlesServed(AppConst::ResVersion, {}).empty());
}

TEST_F(CheckAndDownloadResTest, AsksFromOneKilobyteOnAndWaitsForTheAnswer) {
  const struct {
    std::size_t size;
    bool downloadEnded;  // start-up has completed: new resources need a restart
    bool asks;
  } cases[] = {{1023, false, false}, {1024, false, true}, {1024, true, true}, {1023, true, false}};
  int version = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << (c.downloadEnded ? " after start-up" : ""));
    ++version;
    fs::remove_all(External());
    Serve({{"a.abd", c.size, version}});
    host = RecordingHost();
    host.dUrl = Url("/res/Linux/");
    host.confirmAtOnce = false;
    host.isDownloadEnd = c.downloadEnded;

    const auto task = Start();
    ASSERT_TRUE(FramesUntil([&] { return task.IsDone() || host.isConfirmUpdateRes; }));
    if (c.asks) {
      Frames(20);
      EXPECT_FALSE(task.IsDone());
      EXPECT_FALSE(fs::exists(External() / "a.abd"));
      if (c.downloadEnded) {
        EXPECT_EQ(host.restartPrompts, 1);
        EXPECT_TRUE(host.tips.empty());
        Engine::Routines::Stop(task);  // the restart prompt only ends by quitting
        continue;
      }
      EXPECT_EQ(host.tips, std::vector<float>{1.0f / 1024.0f});
      host.isConfirmUpdateRes = false;  // the prompt's OK
    }
    ASSERT_TRUE(RunToEnd(task));
    if (!c.asks) {
      EXPECT_TRUE(host.tips.empty());
      EXPECT_EQ(host.restartPrompts, 0);
    }
    EXPECT_EQ(ReadBytes(External() / "a.abd"), Content(c.size, version));
    // Below one kilobyte in all there is no fraction: the bar stays at 0.
    if (c.size < 1024) {
      EXPECT_EQ(host.progress, std::vector<float>(host.progress.size(), 0.0f));
    } else {
      EXPECT_EQ(host.progress.back(), 1.0f);
    }
  }
}

TEST_F(CheckAndDownloadResTest, RefusesBundleNamesThatAreNotPlainFileNames) {
  const std::vector<std::string> refused{"../escape.abd", "sub/inner.abd", "/abs.abd", "back\\slash.abd",
                                         ".."};
  std::vector<Bundle> bundles;
  for (const auto& name : refused) bundles.push_back({name, 100, 2});
  bundles.push_back({"ok.abd", 100, 2});
  Serve(bundles);
  fs::create_directories(External() / "sub");

  ASSERT_TRUE(RunToEnd(Start()));

  std::vector<std::string> errors;
  for (const auto& name : refused)
    errors.push_back("Refused remote assetbundle name:" + name + ", it is not a plain file name");
  EXPECT_EQ(console.Texts(Engine::LogType::Error), errors);
  EXPECT_EQ(BundlesServed(AppConst::ResVersion, {"ok.abd"}), std::set<std::string>{"ok.abd"});
  EXPECT_EQ(ReadBytes(External() / "ok.abd"), Content(100, 2));
  EXPECT_FALSE(fs::exists(persistent / "escape.abd"));
  EXPECT_TRUE(fs::is_empty(External() / "sub"));
  EXPECT_FALSE(fs::exists(External() / "abs.abd"));
  EXPECT_FALSE(fs::exists(External() / "back\\slash.abd"));
  // The installed list names only what is there.
  EXPECT_EQ(Names(AssetBundleMD5Infos(ReadBytes(External() / "assetbundlemd5.txt"))),
            std::vector<std::string>{"ok.abd"});
  EXPECT_EQ(AssetBundleManager::m_ExternalABMD5Info->m_AssetBundleMD5.Keys(),
            std::vector<std::string>{"ok.abd"});
}

TEST_F(CheckAndDownloadResTest, ABundleThatCannotBeWrittenEndsTheRunLikeAStall) {
  Serve({{"b1.abd", 2000, 2}, {"b2.abd", 2000, 2}, {"b3.abd", 2000, 2}});
  InstallOldUpdate();
  fs::create_directories(Staging() / "b2.abd" / "inside");  // a folder where the bundle should go

  ASSERT_TRUE(RunToEnd(Start()));

  const auto errors = console.Texts(Engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("WriteAllBytes failed:" + Staging().string() + "/b2.abd, err:"))
      << errors[0];
  EXPECT_EQ(ReadBytes(Staging() / "b1.abd"), Content(2000, 2));
  EXPECT_TRUE(fs::is_directory(Staging() / "b2.abd" / "inside"));  // what stands there is left alone
  EXPECT_FALSE(fs::exists(External() / "b1.abd"));
  EXPECT_EQ(ReadBytes(External() / "Linux"),
            Bytes({'o', 'l', 'd', ' ', 'm', 'a', 'n', 'i', 'f', 'e', 's', 't'}));
  // b3, fetched ahead, may have been written to the staging folder; it is not recorded, so it does not count.
  EXPECT_EQ(Names(AssetBundleMD5Infos(ReadBytes(External() / "assetbundlemd5.txt.tmp"))),
            std::vector<std::string>{"b1.abd"});
}

// A folder where a new bundle goes in the bundle folder is found before anything moves: the update fails
// with the old version whole and every bundle staged, so the next run only has to install.
TEST_F(CheckAndDownloadResTest, AnInstallThatCannotMoveABundleIntoPlaceLeavesTheOldVersion) {
  Serve({{"b1.abd", 2000, 2}, {"b2.abd", 2000, 2}});
  InstallOldUpdate();
  fs::create_directories(External() / "b2.abd" / "inside");

  ASSERT_TRUE(RunToEnd(Start()));

  EXPECT_EQ(console.Texts(Engine::LogType::Error),
            std::vector<std::string>{"Install resource update failed, err:a folder stands where " +
                                     (External() / "b2.abd").string() + " goes"});
  EXPECT_FALSE(fs::exists(External() / "b1.abd"));
  EXPECT_EQ(ReadBytes(External() / "Linux"),
            Bytes({'o', 'l', 'd', ' ', 'm', 'a', 'n', 'i', 'f', 'e', 's', 't'}));
  EXPECT_FALSE(fs::exists(HarlGame::ResStaging::CommitRecordPath()));
  EXPECT_EQ(Names(AssetBundleMD5Infos(ReadBytes(External() / "assetbundlemd5.txt.tmp"))),
            (std::vector<std::string>{"b1.abd", "b2.abd"}));

  EXPECT_EQ(BundlesServed(AppConst::ResVersion, {"b1.abd", "b2.abd"}).size(), 2u);
  fs::remove_all(External() / "b2.abd");
  console.Clear();
  served.clear();
  host = RecordingHost();
  host.dUrl = Url("/res/Linux/");
  ASSERT_TRUE(RunToEnd(Start()));
  EXPECT_TRUE(console.Texts(Engine::LogType::Error).empty());
  EXPECT_EQ(ReadBytes(External() / "b2.abd"), Content(2000, 2));
  EXPECT_TRUE(BundlesServed(AppConst::ResVersion, {}).empty());
}

// The real controller's prompt: skipped on a local-area network, asked and answered through the dialog on
// a carrier network; the status line and the 48-step bar on the panel.
TEST_F(CheckAndDownloadResTest, TheControllerAsksOnlyOffALocalNetwork) {
  const std::size_t k40 = 40 * 1024;
  for (const auto network : {Engine::NetworkReachability::ReachableViaLocalAreaNetwork,
                             Engine::NetworkReachability::ReachableViaCarrierDataNetwork}) {
    const bool local = network == Engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    SCOPED_TRACE(local ? "local" : "carrier");
    fs::remove_all(External());
    AssetBundleManager::m_ExternalABMD5Info.reset();
    Serve({{"a.abd", k40, 3}, {"b.abd", k40, 3}, {"c.abd", k40, 3}});
    Engine::Application::SetInternetReachability(network);
    HarlGame::GameResDownload* controller = HarlGame::CreateResDownloadUI();
    ASSERT_NE(controller, nullptr);
    controller->SetEnabled(false);  // its own start-up stays out of this test
    controller->dUrl = Url("/res/Linux/");
    auto* dialog = controller->msgTip.Get();
    ASSERT_NE(dialog, nullptr);

    const auto task = Engine::Routines::Start(HarlGame::CheckAndDownloadRes(*controller));
    if (!local) {
      ASSERT_TRUE(FramesUntil([&] { return dialog->ActiveSelf() || task.IsDone(); }));
      Frames(10);
      EXPECT_FALSE(task.IsDone());
      auto* content =
          dialog->GetTransform()->Find("Content")->GetGameObject()->GetComponent<Engine::UI::Text>();
      EXPECT_NE(content->GetText().find("0.12"), std::string::npos) << content->GetText();
      dialog->GetTransform()->Find("BtnOK")->GetGameObject()->GetComponent<Engine::UI::Button>()->Click();
    }
    ASSERT_TRUE(RunToEnd(task));
    EXPECT_FALSE(dialog->ActiveSelf());
    EXPECT_EQ(ReadBytes(External() / "c.abd"), Content(k40, 3));
    const float bar = controller->progressImage->GetValue() * 48.0f;
    EXPECT_EQ(bar, std::floor(bar));
    if (!controller->loadText->GetText().empty()) {
      EXPECT_TRUE(controller->loadText->GetText().starts_with("下载更新内容 ("))
          << controller->loadText->GetText();
    }
    Engine::Object::Destroy(controller->GetGameObject());
    Frame(0.0);
  }
}

// A server that answers one request at a time has not begun the requests issued ahead; each one's
// no-progress clock starts when its turn comes. Here the first bundle's answer comes 3.9 s (engine time)
// after all were issued, and the second is still unanswered 0.5 s after its turn came: it is waited for.
TEST_F(CheckAndDownloadResTest, ARequestAheadIsTimedFromItsTurnOnAOneAtATimeServer) {
  HarlServer::UpdateServerOptions options;
  options.root = folder.Root().string();
  options.oneAtATime = true;
  options.log = [](const std::string&) {};
  HarlServer::UpdateServer serial(options);
  serial.Start();
  host.dUrl = serial.BaseUrl() + "/res/Linux/";
  Serve({{"b1.abd", 3000, 2}, {"b2.abd", 3000, 2}, {"b3.abd", 3000, 2}});
  serial.AddFault(HarlServer::ParseFaultRule("/res/Linux/b1.abd:delay=300,times=1"));
  serial.AddFault(HarlServer::ParseFaultRule("/res/Linux/b2.abd:delay=300,times=1"));

  const auto task = Start();
  ASSERT_TRUE(FramesUntil([&] { return !LogLinesStartingWith("Update Remote Assetbundle:b3.abd").empty(); }));
  clock->Advance(3.9);
  ASSERT_TRUE(FramesUntil([&] { return !LogLinesStartingWith("WriteAllBytes:").empty(); }));
  clock->Advance(0.5);
  ASSERT_TRUE(RunToEnd(task));

  EXPECT_EQ(console.Texts(Engine::LogType::Error), std::vector<std::string>{});
  for (const char* name : {"b1.abd", "b2.abd", "b3.abd"})
    EXPECT_EQ(ReadBytes(External() / name), Content(3000, 2)) << name;
}

// Beyond the bundle waited for, requests ahead are issued only while the bundles in flight add up to the
// window's bytes: with the first bundle stalled, 200 KB of window and 64 KB bundles, three are asked for.
TEST_F(CheckAndDownloadResTest, TheBytesInFlightAreBoundedByTheWindow) {
  const std::size_t k64 = 64 * 1024;
  std::vector<Bundle> bundles;
  for (int i = 1; i <= 6; ++i) bundles.push_back({fmt::format("b{}.abd", i), k64, 2});
  Serve(bundles);
  Fault("/res/Linux/b1.abd:stall-after=100,times=1");

  const auto task = Start({8, 200 * 1024});
  const std::set<std::string> ahead{"/res/Linux/b2.abd", "/res/Linux/b3.abd"};
  std::set<std::string> answered;
  ASSERT_TRUE(FramesUntil([&] {
    for (const auto& request : server.TakeRequests())
      if (ahead.count(request.path) > 0) answered.insert(request.path);
    return server.Faults().empty() && answered == ahead;
  }));
  Frames(10);
  ASSERT_TRUE(RunThroughStall(task));
  // b1 is recorded when the client gives it up; nothing after b3 was asked for.
  EXPECT_EQ(BundlesServed(AppConst::ResVersion, {"b1.abd"}), std::set<std::string>{"b1.abd"});
}

// A bundle whose declared length is not the list's size, or whose bytes do not have the list's checksum,
// is fetched once more; failing again, the update stops with the old version whole and an error line
// naming the bundle (and, for a checksum, both checksums).
TEST_F(CheckAndDownloadResTest, ABundleOfAnotherLengthOrChecksumIsFetchedOnceMoreThenFailsTheUpdate) {
  const struct {
    const char* what;
    Bytes served;  // as b2.abd
    std::string error;
  } cases[] = {
      {"a stale copy", Content(2000, 1),
       fmt::format("Assetbundle b2.abd failed its checksum: the list gives {0}, the download has {1}",
                   Md5Of(2000, 2), Md5Of(2000, 1))},
      {"a longer file", Content(2100, 2), "the answer declares 2100 bytes where 2000 are expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InstallOldUpdate();
    fs::remove(External() / "assetbundlemd5.txt.tmp");
    fs::remove_all(Staging());
    Serve({{"b1.abd", 2000, 2}, {"b2.abd", 2000, 2}, {"b3.abd", 2000, 2}});
    folder.Write("res/Linux/b2.abd", c.served);
    console.Clear();
    served.clear();
    host = RecordingHost();
    host.dUrl = Url("/res/Linux/");

    ASSERT_TRUE(RunToEnd(Start({1})));

    const auto errors = console.Texts(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 3u);
    for (int i = 0; i < 2; ++i) EXPECT_NE(errors[i].find(c.error), std::string::npos) << errors[i];
    EXPECT_EQ(errors[2], "Download of assetbundle b2.abd failed twice, the update stops");
    std::size_t b2Requests = 0;
    // All five (the manifest, the list, b1 and b2 twice): the server records an answer when it has
    // ended, which may be after the client has read it.
    for (const auto& request : Served(5))
      if (request.path == "/res/Linux/b2.abd") ++b2Requests;
    EXPECT_EQ(b2Requests, 2u);
    EXPECT_EQ(ExternalFiles().size(), 3u);  // the old manifest and list, the progress list
    EXPECT_FALSE(fs::exists(Staging() / "b2.abd"));
    EXPECT_FALSE(AssetBundleManager::m_ExternalABMD5Info);
  }
}

// A list that the reader had to cut, or whose length field runs past its end, is a failed download: no
// bundle is asked for and nothing is installed.
TEST_F(CheckAndDownloadResTest, ACutChecksumListInstallsNothing) {
  Serve({{"a.abd", 2000, 2}, {"b.abd", 2000, 2}});
  const Bytes whole = ReadBytes(ServedFile("assetbundlemd5.txt"));
  Bytes longName = whole;
  longName.insert(longName.end(), {0x40, 0, 0, 0, 'c', '.'});  // a name of 64 characters, 2 present
  const struct {
    const char* what;
    Bytes list;
  } cases[] = {{"cut inside the last record", Bytes(whole.begin(), whole.end() - 3)},
               {"a length past the end", longName}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("res/Linux/assetbundlemd5.txt", c.list);
    InstallOldUpdate();
    const auto before = ExternalFiles();
    console.Clear();

    ASSERT_TRUE(RunToEnd(Start()));

    EXPECT_EQ(ExternalFiles(), before);
    EXPECT_FALSE(AssetBundleManager::m_ExternalABMD5Info);
    const auto errors = console.Texts(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Read remote checksum list ")) << errors[0];
    EXPECT_NE(errors[0].find("cut short"), std::string::npos) << errors[0];
  }
  EXPECT_TRUE(BundlesServed(AppConst::ResVersion, {}).empty());
}

// The manifest and the list have a sane upper bound on their declared length: a server declaring 4 GB for
// a small manifest fails the request at once, nothing is held for it, and the folder stays as it was.
TEST_F(CheckAndDownloadResTest, AManifestDeclaringGigabytesIsRefused) {
  Serve({{"a.abd", 2000, 2}});
  InstallOldUpdate();
  const auto before = ExternalFiles();
  Fault("/res/Linux/Linux:declare-length=4294967296,times=1");

  ASSERT_TRUE(RunToEnd(Start()));

  EXPECT_EQ(ExternalFiles(), before);
  const auto errors = console.Texts(Engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Linux?version=" + AppConst::ResVersion +
                           ", err:the answer declares 4294967296 bytes, more than the 67108864 accepted"),
            std::string::npos)
      << errors[0];
}

}  // namespace
}  // namespace UpdateTesting
