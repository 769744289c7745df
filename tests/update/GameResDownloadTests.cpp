// The version check and the start-up flow of the download panel, against the update server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "assets/AssetBundleMD5Infos.h"
#include "engine/PersistentSettings.h"
#include "engine/Time.h"
#include "update/ResDownloadPanel.h"

namespace UpdateTests {
namespace {

using testing::Contains;
using testing::HasSubstr;

// Tests either boot the whole flow against a served version document and run frames until
// StartupDone, or create the panel alone, set controller->phase by hand and call a single method.
// Results are read from the controller's phase, the AppConst statics, the stored "resVersion", the
// console lines, the server's request record and `calls`, the log of what the logic systems were
// asked to do. Much of this state outlives a panel, so tests that loop over cases reset what they
// depend on at the top of each round.
class GameResDownloadTest : public ControllerTest {
 protected:
  // The panel and its controller alone: created (its tree found), not yet started.
  GameResDownload* CreatePanel() {
    controller = HarlGame::CreateResDownloadUI();
    return controller.Get();
  }

  // The requests for `path` once at least `count` have been answered; waits for the server's record (not
  // for the client, which may have its answer before the server has written the record).
  std::vector<HarlServer::ServedRequest> ServedAtLeast(const std::string& path, std::size_t count) {
    // The deadline uses the real steady clock, so the wait ends even while the engine clock stands
    // still. On a timeout the shorter list is returned and the caller's size check fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Served(path).size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    return Served(path);
  }

  int LogsWith(const std::string& fragment) const {
    int count = 0;
    // Each match adds 1 as a converted bool, so this counts lines, not occurrences: a line holding
    // the fragment twice still adds one.
    for (const auto& line : console.Lines()) count += line.text.find(fragment) != std::string::npos;
    return count;
  }

  fs::path External(const std::string& name) const { return external / name; }
};

TEST_F(GameResDownloadTest, FirstRunResetsTheBundleFolderThenRegistersTheSystemsWithoutStart) {
  // With no resVersion stored, the folder counts as filled by some other package, so this file
  // must not survive the start.
  AssetTests::WriteText(External("stale.abd"), "bundle of an older client");
  VersionDoc doc = defaultDoc;
  doc.resVersion = "1.1.0.5";
  ServeVersion(doc.Text());

  Boot();
  Frame(0);
  EXPECT_EQ(Status(), "正在验证版本信息...");
  EXPECT_TRUE(calls.empty());
  ASSERT_TRUE(StartupDone());

  EXPECT_FALSE(fs::exists(External("stale.abd")));
  EXPECT_EQ(Engine::PersistentSettings::GetString("resVersion"), "1.1.0.4");
  EXPECT_EQ(controller->versionText->GetText(), "最新版本号：1.1.0.5");
  EXPECT_EQ(AppConst::ResVersion, "1.1.0.5");
  EXPECT_FALSE(AppConst::IsResUpdate);
  EXPECT_EQ(LogsWith("IsResUpdate:False"), 1);
  EXPECT_EQ(LogsWith("updateInfo:" + doc.Text()), 1);
  EXPECT_EQ(LogsWith("CheckAndDownloadRes!!!"), 0);  // no resource update offered

  const auto versionRequests = ServedAtLeast("/version.txt", 1);
  ASSERT_EQ(versionRequests.size(), 1u);
  // The expected ticks are read only now, so the comparison needs a wall clock that has not moved
  // since the request was built.
  EXPECT_EQ(versionRequests[0].target,
            "/version.txt?time=" + std::to_string(Engine::WallClock::LocalNowTicks()));

  // Deferred registration: nothing before RegistAllSystem, then OnInit, then per-frame calls, never OnStart.
  EXPECT_EQ(calls, (std::vector<std::string>{"net:init", "lua:init"}));
  EXPECT_TRUE(HarlGame::LuaScriptReader::HasFile("Main.lua"));
  EXPECT_FALSE(controller->panel->ActiveSelf());
  EXPECT_FLOAT_EQ(controller->progressImage->GetValue(), 1.0f);
  Frame();
  Frame();
  // Each frame appends one pair, net before lua, so two frames add four entries after the two init
  // calls.
  EXPECT_EQ(calls, (std::vector<std::string>{"net:init", "lua:init", "net:update", "lua:update", "net:update",
                                             "lua:update"}));
  EXPECT_EQ(Engine::GameObject::Find("ResDownloadUI")->GetScene(), Engine::SceneManager::PersistentScene());
}

TEST_F(GameResDownloadTest, OfferedResourceUpdateDownloadsBeforeTheManifestsAreLoaded) {
  VersionDoc doc = defaultDoc;
  doc.isUpdateRes = 1;
  doc.resVersion = "1.1.0.5";
  ServeVersion(doc.Text());

  Boot();
  ASSERT_TRUE(StartupDone());
  EXPECT_TRUE(AppConst::IsResUpdate);
  EXPECT_EQ(LogsWith("IsResUpdate:True"), 1);
  // The manifest's address is this base plus the file name "Linux", which gives the path
  // /res/Linux/Linux requested below.
  EXPECT_EQ(controller->dUrl, Url("/res/Linux/"));
  const auto manifest = ServedAtLeast("/res/Linux/Linux", 1);
  ASSERT_EQ(manifest.size(), 1u);
  EXPECT_EQ(manifest[0].target, "/res/Linux/Linux?version=1.1.0.5");
  EXPECT_EQ(calls, (std::vector<std::string>{"net:init", "lua:init"}));
}

// A resume after a long pause while the start-up download runs does not check again: a second check would
// start a second start-up beside the first (two registrations of the logic systems).
TEST_F(GameResDownloadTest, ALongPauseDuringStartUpDoesNotStartItTwice) {
  VersionDoc doc = defaultDoc;
  doc.isUpdateRes = 1;
  doc.resVersion = "1.1.0.5";
  ServeVersion(doc.Text());
  // Holds back the first manifest answer, so the download is still running when the pause below
  // comes.
  Fault("/res/Linux/Linux:delay=700,times=1");

  Boot();
  // The pause must fall after the version check has ended and the download has begun; this log
  // line marks that point.
  ASSERT_TRUE(Until([&] { return LogsWith("CheckAndDownloadRes!!!") == 1; }));
  Engine::FrameLoop::SetPaused(true);
  // Two minutes exceed the one-minute limit and a resource update was offered, so from phase Idle
  // this resume would check again. Only the running start-up holds it back.
  wallNow += std::chrono::minutes(2);
  Engine::FrameLoop::SetPaused(false);
  ASSERT_TRUE(StartupDone());
  // Extra frames give a second start-up, had one been started, time to show up in the counts
  // below.
  Frames(5);

  EXPECT_EQ(LogsWith("UpdateResDownload!!!"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "net:init"), 1);
  EXPECT_TRUE(ErrorsWith("Repeat add logic system").empty());
  EXPECT_EQ(ServedAtLeast("/version.txt", 1).size(), 1u);
  EXPECT_EQ(controller->phase, GameResDownload::Phase::Idle);
}

// An external checksum list that cannot be read (a negative length) is treated as none: start-up
// completes on the shipped bundles, with an error line.
TEST_F(GameResDownloadTest, AnUnreadableExternalChecksumListStartsOnTheShippedBundles) {
  // A stored version equal to the shipped one keeps the folder from being reset, which would
  // delete the list before it could be read.
  Engine::PersistentSettings::SetString("resVersion", AppConst::ResVersion);
  AssetTests::WriteBytes(External("assetbundlemd5.txt"), {0xFF, 0xFF, 0xFF, 0xFF, 'x'});
  ServeVersion(defaultDoc.Text());

  Boot();
  ASSERT_TRUE(StartupDone());
  EXPECT_EQ(ErrorsWith("Read external checksum list failed, the shipped bundles are used, err:").size(), 1u);
  EXPECT_FALSE(HarlGame::AssetBundles::AssetBundleManager::m_ExternalABMD5Info);
  EXPECT_EQ(calls, (std::vector<std::string>{"net:init", "lua:init"}));
}

// A resource update whose moves a killed process left unfinished is finished before anything reads the
// folder.
TEST_F(GameResDownloadTest, AnUnfinishedInstallIsFinishedFirst) {
  Engine::PersistentSettings::SetString("resVersion", AppConst::ResVersion);
  // The staging folder and the commit record lie beside the bundle folder, so their suffixes are
  // appended to the path's text; operator/ would put them inside it.
  const fs::path staging = external.string() + ".staging";
  AssetTests::WriteText(staging / "extra.abd", "new bundle");
  AssetTests::WriteText(External("extra.abd"), "old bundle");
  HarlGame::AssetBundles::AssetBundleMD5Infos record;
  record.AddAssetBundleMD5("extra.abd", "", 0);
  // The record names the files still to be moved from staging. Together with the new file in
  // staging and the old one in the folder, it forms the state left by a process killed before the
  // move.
  record.SerializeToFile(external.string() + ".commit");
  ServeVersion(defaultDoc.Text());

  Boot();
  ASSERT_TRUE(StartupDone());
  const auto bytes = AssetTests::ReadBytes(External("extra.abd"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new bundle");
  // Staging and record must both be gone afterwards, or the next start would find an install to
  // finish again.
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_FALSE(fs::exists(external.string() + ".commit"));
}

TEST_F(GameResDownloadTest, ErrorDocumentStartsTheGameWithoutDownloading) {
  const std::string document = R"({"code": 1, "msg": "maintenance"})";
  ServeVersion(document);

  Boot();
  ASSERT_TRUE(StartupDone());
  EXPECT_THAT(console.Texts(Engine::LogType::Error), Contains("versionInfo error " + document));
  EXPECT_FALSE(AppConst::IsResUpdate);
  // No waiting here, since no request is expected; StartupDone has already shown that the flow
  // went past the point of downloading.
  EXPECT_TRUE(Served("/res/Linux/Linux").empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"net:init", "lua:init"}));
}

TEST_F(GameResDownloadTest, ErroneousDocumentsLeaveNoResourceUpdateAndGoOn) {
  struct Case {
    const char* what;
    std::string document;
    bool takesResVersion;  // steps before the failure changed the fields
  };
  VersionDoc badResVersion = defaultDoc;
  badResVersion.isUpdateRes = 1;
  badResVersion.resVersion = "1.1.0.x";
  VersionDoc longResVersion = badResVersion;
  longResVersion.resVersion = "1.1.0.4.1";  // the shipped version runs out of parts first
  VersionDoc badClientVersion = defaultDoc;
  // The flag makes the handler compare client versions, which fails on "1.beta". By then
  // resVersion has been taken, so this is the one case that ends with 1.1.0.9.
  badClientVersion.isUpdateClient = 1;
  badClientVersion.version = "1.beta";
  badClientVersion.resVersion = "1.1.0.9";
  auto without = [&](const char* member) {
    auto json = defaultDoc.Json();
    json["data"].erase(member);
    return json.dump();
  };
  // Replaces a member with a value of another JSON type. A fraction such as 1.0 is dumped with its
  // decimal point and parsed back as a float, so it stays distinct from the integer 1.
  auto with = [&](const char* member, nlohmann::json value) {
    auto json = defaultDoc.Json();
    json["data"][member] = std::move(value);
    return json.dump();
  };
  const std::vector<Case> cases{
      {"not JSON", "<html>502 Bad Gateway</html>", false},
      {"code as text", R"({"code": "0", "data": {}})", false},
      {"no data", R"({"code": 0})", false},
      {"missing resVersion", without("resVersion"), false},
      {"missing isUpdateClient with no client update", without("isUpdateClient"), false},
      {"isUpdateRes as text", with("isUpdateRes", "1"), false},
      {"isUpdateRes as a fraction", with("isUpdateRes", 1.0), false},
      {"version as a number", with("version", 2), false},
      {"resUrl null", with("resUrl", nullptr), false},
      {"unparsable resource version", badResVersion.Text(), false},
      {"resource version longer than the shipped one", longResVersion.Text(), false},
      {"unparsable client version", badClientVersion.Text(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::FrameLoop::Reset();
    console.Clear();
    Engine::PersistentSettings::DeleteAll();
    // Starts as true, so the check below proves that the handler cleared it and did not merely
    // leave it alone.
    AppConst::IsResUpdate = true;
    AppConst::ResVersion = "1.1.0.4";
    CreatePanel();
    // Puts the controller where it stands while a version request is out, so the document can be
    // handed over without a server.
    controller->phase = GameResDownload::Phase::CheckingVersion;

    controller->HandleVersionInfo(c.document);
    EXPECT_EQ(controller->phase, GameResDownload::Phase::Countdown);
    // The full count of two, because no frame has run since the handler set it.
    EXPECT_EQ(controller->countdownFrames, 2);
    EXPECT_FALSE(AppConst::IsResUpdate);
    EXPECT_FALSE(console.Texts(Engine::LogType::Error).empty());
    EXPECT_FALSE(controller->msgTip->ActiveSelf());
    EXPECT_EQ(AppConst::ResVersion, c.takesResVersion ? "1.1.0.9" : "1.1.0.4");
  }
}

TEST_F(GameResDownloadTest, FolderResetWhenFilledForAnotherPackageOrBeforeAClientUpdate) {
  struct Case {
    const char* what;
    const char* stored;  // null: no setting
    int isUpdateClient;
    const char* version;
    bool reset;
    bool clientPrompt;
  };
  const std::vector<Case> cases{
      {"first run", nullptr, 0, "1.0.0", true, false},
      {"filled for this package", "1.1.0.4", 0, "1.0.0", false, false},
      {"filled for another package", "1.0.9.9", 0, "1.0.0", true, false},
      {"client update to a newer client", "1.1.0.4", 1, "1.0.1", true, true},
      {"client update offered but not newer", "1.1.0.4", 1, "1.0.0", false, false},
      {"newer client without the flag", "1.1.0.4", 0, "9.0.0", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::FrameLoop::Reset();
    Engine::Application::SetVersion("1.0.0");
    Engine::PersistentSettings::DeleteAll();
    if (c.stored != nullptr) Engine::PersistentSettings::SetString("resVersion", c.stored);
    // Written anew for each case, since a case that resets the folder deletes it.
    AssetTests::WriteText(External("kept.abd"), "bundle");
    CreatePanel();
    controller->phase = GameResDownload::Phase::CheckingVersion;

    VersionDoc doc = defaultDoc;
    doc.isUpdateClient = c.isUpdateClient;
    doc.version = c.version;
    controller->HandleVersionInfo(doc.Text());
    EXPECT_EQ(fs::exists(External("kept.abd")), !c.reset);
    // The only row with a null `stored` is one that resets, so the null pointer is never compared
    // with the setting.
    EXPECT_EQ(Engine::PersistentSettings::GetString("resVersion"), c.reset ? "1.1.0.4" : c.stored);
    EXPECT_EQ(controller->msgTip->ActiveSelf(), c.clientPrompt);
    // A client update leaves the controller waiting for an answer; without one it goes straight on
    // to the countdown.
    EXPECT_EQ(controller->phase,
              c.clientPrompt ? GameResDownload::Phase::AskingUser : GameResDownload::Phase::Countdown);
  }
}

TEST_F(GameResDownloadTest, WithoutResourceUpdateTheCounterStartsUpAfterTwoFramesWithoutARequest) {
  AppConst::IsResUpdate = false;
  Boot();
  // The clock does not advance, so the counter is shown to count frames, not seconds: the first
  // frame takes it from 2 to 1 and the second starts the start-up.
  Frame(0);
  EXPECT_EQ(controller->phase, GameResDownload::Phase::Countdown);
  EXPECT_EQ(controller->countdownFrames, 1);
  EXPECT_EQ(LogsWith("UpdateResDownload!!!"), 0);
  Frame(0);
  EXPECT_EQ(controller->phase, GameResDownload::Phase::StartingUp);
  EXPECT_EQ(LogsWith("UpdateResDownload!!!"), 1);
  ASSERT_TRUE(StartupDone());
  EXPECT_FALSE(controller->loadTextGo->ActiveSelf());
  EXPECT_TRUE(Served("/version.txt").empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"net:init", "lua:init"}));
}

TEST_F(GameResDownloadTest, FailedVersionRequestsAreRetriedSilentlyWithinFiveSeconds) {
  ServeVersion(defaultDoc.Text());
  // The first two requests fail and the third succeeds, hence two error lines and three served
  // requests below.
  Fault("/version.txt:status=500,times=2");

  Boot();
  Frame(0);
  // Also stops when a dialog appears, so an unwanted prompt fails the checks below at once instead
  // of using up the whole wait.
  ASSERT_TRUE(
      Until([&] { return controller->phase != GameResDownload::Phase::CheckingVersion || DialogShown(); }));
  EXPECT_EQ(controller->phase, GameResDownload::Phase::Countdown);
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(ErrorsWith("RequestVersionInfoByWWW error:HTTP/1.1 500").size(), 2u);
  EXPECT_EQ(ServedAtLeast("/version.txt", 3).size(), 3u);
}

TEST_F(GameResDownloadTest, AfterFiveSecondsOfFailuresThePromptStartsANewSeries) {
  ServeVersion(defaultDoc.Text());
  // Without a times limit the fault lasts until ClearFaults, so every retry fails.
  Fault("/version.txt:status=500");

  Boot();
  ASSERT_TRUE(Until([&] { return ErrorsWith("RequestVersionInfoByWWW error:").size() >= 3; }));
  EXPECT_FALSE(DialogShown());  // the engine clock has not moved: still within the series' 5 seconds
  // Now the engine clock moves as frames run, which lets the series grow older than 5 seconds; the
  // first failure after that brings up the prompt.
  ASSERT_TRUE(Until([&] { return DialogShown(); }, 0.25));
  EXPECT_GT(Engine::Time::time() - controller->requestWwwTime, 5.0f);
  EXPECT_THAT(DialogText(), testing::StartsWith("网络错误:HTTP/1.1 500"));
  EXPECT_EQ(controller->phase, GameResDownload::Phase::AskingUser);

  // Nothing goes on until the user asks again; both buttons do.
  const auto requestsBefore = ServedAtLeast("/version.txt", 1).size();
  Frames(10);
  // The wanted count has already been reached, so this returns without waiting, and an equal size
  // means that ten frames sent nothing new.
  EXPECT_EQ(ServedAtLeast("/version.txt", requestsBefore).size(), requestsBefore);
  server.ClearFaults();
  ASSERT_TRUE(Press("BtnCancel"));
  EXPECT_FALSE(DialogShown());
  // The answer restarts the series' clock, so the retries get a fresh 5 seconds before the next
  // prompt.
  EXPECT_EQ(controller->requestWwwTime, Engine::Time::time());
  ASSERT_TRUE(StartupDone());
  EXPECT_EQ(calls, (std::vector<std::string>{"net:init", "lua:init"}));
}

TEST_F(GameResDownloadTest, ResumeAfterMoreThanAMinuteChecksAgainWhenAResourceUpdateWasOffered) {
  struct Case {
    bool isResUpdate;
    bool paused;
    std::chrono::seconds away;
    bool checks;
  };
  // The limit is exclusive: 61 seconds away checks again, exactly 60 does not. The check also
  // needs an offered resource update and a recorded pause.
  const std::vector<Case> cases{
      {true, true, std::chrono::seconds(61), true},   {true, true, std::chrono::seconds(59), false},
      {true, true, std::chrono::seconds(60), false},  {false, true, std::chrono::seconds(61), false},
      {true, false, std::chrono::seconds(61), false},  // a resume without a pause before it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "IsResUpdate " << c.isResUpdate << ", paused " << c.paused << ", away "
                                    << c.away.count() << " s");
    Engine::FrameLoop::Reset();
    AppConst::IsResUpdate = c.isResUpdate;
    CreatePanel();
    controller->phase = GameResDownload::Phase::Idle;

    if (c.paused) Engine::FrameLoop::SetPaused(true);
    // Time away is measured on the wall clock; the engine clock is not moved here.
    wallNow += c.away;
    Engine::FrameLoop::SetPaused(false);
    EXPECT_EQ(controller->phase,
              c.checks ? GameResDownload::Phase::CheckingVersion : GameResDownload::Phase::Idle);
    EXPECT_EQ(Status(), c.checks ? "正在验证版本信息..." : "");
  }
}

TEST_F(GameResDownloadTest, PauseAndResumeSaveTheProgressListWhileDownloading) {
  CreatePanel();
  const fs::path progressFile = External("assetbundlemd5.txt.tmp");
  controller->tmpMd5_info = std::make_shared<HarlGame::AssetBundles::AssetBundleMD5Infos>();
  controller->tmpMd5_info->AddAssetBundleMD5("a.abd", "0123456789abcdef0123456789abcdef", 42);
  // The list is already in place, but isDownloading is still false, so the pause writes nothing.
  Engine::FrameLoop::SetPaused(true);
  EXPECT_FALSE(fs::exists(progressFile));  // no download running

  // Nothing before this has created the folder that the progress file goes into.
  fs::create_directories(external);
  controller->isDownloading = true;
  // The pause came before isDownloading was set, so the file read below can only have been written
  // by the resume.
  Engine::FrameLoop::SetPaused(false);
  const HarlGame::AssetBundles::AssetBundleMD5Infos list(AssetTests::ReadBytes(progressFile));
  EXPECT_EQ(list.GetAssetBundleMD5("a.abd"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(list.GetAssetBundleSize("a.abd"), 42);
}

TEST_F(GameResDownloadTest, AfterStartUpALongPauseRunsTheResourceDownloadByItself) {
  VersionDoc doc = defaultDoc;
  doc.isUpdateRes = 1;
  doc.resVersion = "1.1.0.5";
  ServeVersion(doc.Text());
  Boot();
  ASSERT_TRUE(StartupDone());
  ASSERT_EQ(ServedAtLeast("/res/Linux/Linux", 1).size(), 1u);

  Engine::FrameLoop::SetPaused(true);
  wallNow += std::chrono::minutes(2);
  Engine::FrameLoop::SetPaused(false);
  EXPECT_EQ(Status(), "正在验证版本信息...");
  // The second manifest request comes from the check made on resume; the logic systems keep their
  // single registration from the first start.
  ASSERT_TRUE(Until([&] { return Served("/res/Linux/Linux").size() == 2; }));
  EXPECT_EQ(LogsWith("CheckAndDownloadRes!!!"), 2);
  EXPECT_EQ(ServedAtLeast("/version.txt", 2).size(), 2u);
  EXPECT_EQ(calls[0], "net:init");
  EXPECT_THAT(calls, testing::Not(Contains(HasSubstr("start"))));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "net:init"), 1);
}

TEST_F(GameResDownloadTest, ResourcePromptsAskOnlyOffTheLocalNetwork) {
  CreatePanel();
  Engine::Application::SetInternetReachability(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  // True means the download is waiting for consent. On the local network it is cleared at once
  // without a dialog; on carrier data it stays true until BtnOK is pressed.
  controller->isConfirmUpdateRes = true;
  controller->ShowUpdateResTip(12.5f);
  EXPECT_FALSE(controller->isConfirmUpdateRes);
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(LogsWith("needUpdateSize:12.5"), 1);

  Engine::Application::SetInternetReachability(Engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  controller->isConfirmUpdateRes = true;
  controller->ShowUpdateResTip(12.5f);
  EXPECT_TRUE(DialogShown());
  EXPECT_EQ(DialogText(), "检测到需要更新资源12.50MB，确定现在更新吗？");
  EXPECT_TRUE(controller->isConfirmUpdateRes);
  ASSERT_TRUE(Press("BtnOK"));
  EXPECT_FALSE(DialogShown());
  EXPECT_FALSE(controller->isConfirmUpdateRes);
  EXPECT_FALSE(Engine::Application::IsQuitRequested());

  // A size of zero still brings up the prompt; the amount is not used to skip the question.
  controller->ShowUpdateResTip(0.0f);
  EXPECT_EQ(DialogText(), "检测到需要更新资源0.00MB，确定现在更新吗？");
  ASSERT_TRUE(Press("BtnCancel"));
  EXPECT_TRUE(Engine::Application::IsQuitRequested());

  for (const char* button : {"BtnOK", "BtnCancel"}) {
    // The quit request from the previous press would otherwise satisfy the check at the end of the
    // round.
    Engine::Application::ClearQuitRequest();
    // A hidden panel and a leftover status line show that the restart prompt brings the panel back
    // and clears the old text.
    controller->panel->SetActive(false);
    controller->ShowStatus("下载更新内容 (1.00MB/2.00MB)");
    controller->ShowUpdateResTipAndRestart();
    EXPECT_TRUE(controller->panel->ActiveSelf());
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(DialogText(), "检测到当前客户端需要更新资源，请重启应用完成更新");
    ASSERT_TRUE(Press(button));
    EXPECT_TRUE(Engine::Application::IsQuitRequested()) << button;
  }
}

TEST_F(GameResDownloadTest, ProgressBarMovesIn48Steps) {
  CreatePanel();
  // The value is rounded down to a 48th: 0.02 * 48 = 0.96 shows 0, 0.03 * 48 = 1.44 shows 1/48,
  // and 0.999 * 48 = 47.95 shows 47/48. The bar looks full only at 1.
  const std::vector<std::pair<float, float>> cases{
      {0.0f, 0.0f},   {0.02f, 0.0f},           {0.03f, 1.0f / 48.0f},
      {0.25f, 0.25f}, {0.999f, 47.0f / 48.0f}, {1.0f, 1.0f},
  };
  for (const auto& [value, shown] : cases) {
    controller->SetProgress(value);
    EXPECT_FLOAT_EQ(controller->progressImage->GetValue(), shown) << value;
  }
}

TEST_F(GameResDownloadTest, PanelPiecesMissingAreReportedAndSkipped) {
  // An object with the right name but no children, so each of the six lookups made while the
  // component is added fails and logs its own line.
  Engine::GameObject* bare = Engine::GameObject::Create("ResDownloadUI");
  controller = bare->AddComponent<GameResDownload>();
  EXPECT_EQ(ErrorsWith("GameResDownload: the download panel has no").size(), 6u);
  // These calls must do without the missing pieces; only the prompt, which cannot be shown at all,
  // logs a further error.
  controller->SetProgress(0.5f);
  controller->ShowStatus("text");
  controller->ShowUpdateResTipAndRestart();
  EXPECT_EQ(ErrorsWith("GameResDownload: no prompt dialog to show: ").size(), 1u);
}

}  // namespace
}  // namespace UpdateTests
