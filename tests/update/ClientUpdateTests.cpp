// The client package update: the client-too-old prompt, the package download and the installer call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerFixture.h"
#include "engine/Time.h"
#include "update/ResDownloadPanel.h"

namespace UpdateTests {
namespace {

constexpr std::size_t kPackageSize = 10240000;  // 10.00 of the client download's 1,024,000-byte megabytes

// Every run gives the same bytes, so the test can rebuild the expected file. The i / 4093 term
// keeps the 256-byte cycle of i * 31 from running on unchanged: byte 4093 is 164, where i * 31
// alone gives 163.
std::vector<std::uint8_t> Package() {
  std::vector<std::uint8_t> bytes(kPackageSize);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 4093) & 0xFF);
  return bytes;
}

class ClientUpdateTest : public ControllerTest {
 protected:
  // Makes the panel without the boot scene, so a test can hand ShowUpdateClientTip an address
  // without serving a version document. Dialog() and Press() work through the controller set here.
  GameResDownload* CreatePanel() {
    controller = HarlGame::CreateResDownloadUI();
    return controller.Get();
  }
  std::string PackagePath() const { return Engine::Application::persistentDataPath() + "/client.apk"; }
};

TEST_F(ClientUpdateTest, TooOldClientDownloadsThePackageRetriesFromTheStartAndCallsTheInstaller) {
  AssetTests::WriteBytes(servedDir / "client" / "client.apk", Package());
  // The stall comes at 2048000 / 1024000 = 2.00 MB, a fifth of the package. With times=1 it hits
  // the first request only, so the retry can finish.
  Fault("/client/client.apk:stall-after=2048000,times=1");
  VersionDoc doc = defaultDoc;
  doc.isUpdateClient = 1;
  doc.version = "1.0.1";
  ServeVersion(doc.Text());

  Boot();
  ASSERT_TRUE(Until([&] { return DialogShown(); }));
  EXPECT_EQ(DialogText(), "当前客户端版本过旧，请更新最新的版本");
  EXPECT_TRUE(console.Contains("update client:" + doc.clientUrl));
  Frames(5);  // start-up waits for the user
  EXPECT_EQ(controller->phase, HarlGame::GameResDownload::Phase::AskingUser);
  EXPECT_FALSE(console.Contains("UpdateResDownload!!!"));

  ASSERT_TRUE(Press("BtnOK"));
  EXPECT_FALSE(DialogShown());
  // Until leaves the engine clock standing here, so the stalled transfer cannot time out before
  // its status is checked.
  ASSERT_TRUE(Until([&] { return Status() == "下载最新客户端 (2.00MB/10.00MB)"; }));
  EXPECT_TRUE(controller->loadTextGo->ActiveSelf());
  // A fifth of the bar would be 9.6 forty-eighths; the value expected is 9 of them, 0.1875.
  EXPECT_FLOAT_EQ(controller->progressImage->GetValue(), 9.0f / 48.0f);  // 0.2 of the package

  // The stalled transfer is given up after more than 4 seconds without progress.
  ASSERT_TRUE(Until([&] { return DialogShown(); }, 1.0));
  EXPECT_EQ(DialogText(), "网络连接错误，下载客户端失败，是否重新下载？");
  EXPECT_TRUE(Engine::Android::AndroidBridge::Calls().empty());

  ASSERT_TRUE(Press("BtnOK"));
  EXPECT_FALSE(DialogShown());
  ASSERT_TRUE(Until([&] { return !Engine::Android::AndroidBridge::Calls().empty(); }));
  EXPECT_EQ(AssetTests::ReadBytes(PackagePath()), Package());
  EXPECT_EQ(Engine::Android::AndroidBridge::Calls(),
            (std::vector<Engine::Android::MethodCall>{{"installApk", {PackagePath()}}}));
  const auto requests = Served("/client/client.apk");
  ASSERT_FALSE(requests.empty());
  // The query carries the document's resVersion, not its version 1.0.1. The last request is the
  // retry, as Served keeps them in order and matches the path without the query.
  EXPECT_EQ(requests.back().target, "/client/client.apk?version=1.1.0.4");
  EXPECT_EQ(requests.back().range, "");  // the retry starts from the first byte
  EXPECT_TRUE(requests.back().complete);

  // Start-up does not go on: the new client takes over.
  Frames(5);
  EXPECT_FALSE(controller->isDownloadEnd);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ClientUpdateTest, OtherAddressesAreOpenedAndNoAddressQuits) {
  struct Case {
    std::string url;
    bool opened;
  };
  const std::vector<Case> cases{
      {"http://downloads.example/client.APK", true},  // the package test is case-sensitive
      {"market://details?id=com.harlgame.host", true},
      {"", false},
  };
  // Each case needs a fresh engine, because the opened addresses and the quit request are checked
  // as this case's alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Engine::FrameLoop::Reset();
    CreatePanel();
    controller->ShowUpdateClientTip(c.url);
    ASSERT_TRUE(DialogShown());
    ASSERT_TRUE(Press("BtnOK"));
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(Engine::Application::OpenedUrls(),
              c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    EXPECT_EQ(Engine::Application::IsQuitRequested(), !c.opened);
    EXPECT_EQ(Engine::Routines::RunningCount(), 0u);  // no download
  }

  // The empty address above ended in a quit request; without this reset the check after BtnCancel
  // would pass whatever the button did.
  Engine::FrameLoop::Reset();
  CreatePanel();
  controller->ShowUpdateClientTip(Url("/client/client.apk"));
  ASSERT_TRUE(Press("BtnCancel"));
  EXPECT_TRUE(Engine::Application::IsQuitRequested());
  EXPECT_TRUE(Engine::Application::OpenedUrls().empty());
}

TEST_F(ClientUpdateTest, PackageMissingOnTheServerOffersTheRetryWhoseCancelQuits) {
  CreatePanel();
  controller->ShowUpdateClientTip(Url("/client/missing.apk"));
  ASSERT_TRUE(Press("BtnOK"));
  // A request that failed is given up at once, however young the engine clock is.
  ASSERT_LT(Engine::Time::realtimeSinceStartup(), 4.0f);
  // The clock stands still, so only the failure itself can bring the dialog, not the rule of 4
  // seconds without progress.
  ASSERT_TRUE(Until([&] { return DialogShown(); }));
  // One error line means one attempt: nothing is asked for again until the user agrees.
  EXPECT_EQ(ErrorsWith("DownLoad Res failed, " + Url("/client/missing.apk")).size(), 1u);
  EXPECT_EQ(DialogText(), "网络连接错误，下载客户端失败，是否重新下载？");
  ASSERT_TRUE(Press("BtnCancel"));
  EXPECT_TRUE(Engine::Application::IsQuitRequested());
  EXPECT_FALSE(fs::exists(PackagePath()));
  EXPECT_TRUE(Engine::Android::AndroidBridge::Calls().empty());
}

}  // namespace
}  // namespace UpdateTests
