// DownloadRequest against the update server on loopback: the address asked for, whole files, failures and
// their error lines, the no-progress rule, and which answers a resumed request may continue the file with.
#include "update/DownloadRequest.h"

#include <gtest/gtest.h>

#include "ResDownloadFixture.h"

namespace UpdateTesting {
namespace {

using HarlGame::DownloadRequest;

constexpr std::size_t kSize = 256 * 1024 + 3;
constexpr std::size_t kStallAt = 1000;

class DownloadRequestTest : public ResDownloadTest {
 protected:
  DownloadRequestTest() { folder.Write("res/Linux/a.abd", Content(kSize, 1)); }

  // Calls Update until `until` holds; false when it did not within 10 s.
  static bool UpdateUntil(DownloadRequest& request, const std::function<bool(bool)>& until) {
    return EngineNetTesting::WaitFor([&] { return until(request.Update()); });
  }
  static bool Complete(DownloadRequest& request) {
    return UpdateUntil(request, [](bool complete) { return complete; });
  }
};

TEST_F(DownloadRequestTest, FetchesTheWholeFileWithTheResourceVersionInTheAddress) {
  HarlGame::AppConst::ResVersion = "1.2.3.4";
  DownloadRequest request(Url("/res/Linux/a.abd"));
  EXPECT_EQ(request.Url(), Url("/res/Linux/a.abd?version=1.2.3.4"));
  EXPECT_FLOAT_EQ(request.HasSizeTimestamp(), 100.0f);  // issued: the waiting for the answer counts too

  ASSERT_TRUE(Complete(request));
  EXPECT_EQ(request.TotalSize(), static_cast<std::int64_t>(kSize));
  EXPECT_EQ(request.CurSize(), static_cast<std::int64_t>(kSize));
  EXPECT_EQ(Bytes(request.DownBytes().begin(), request.DownBytes().end()), Content(kSize, 1));
  EXPECT_EQ(Served(1).front().target, "/res/Linux/a.abd?version=1.2.3.4");

  // A complete file never counts as stalled, however long its owner waits to take it.
  clock->Advance(60.0);
  EXPECT_TRUE(request.Update());
  EXPECT_FALSE(request.IsStalled());
}

TEST_F(DownloadRequestTest, AFailedRequestIsReleasedAndGivenUpAtOnce) {
  std::string closedPort;
  {
    HarlServer::UpdateServerOptions options;
    options.root = folder.Root().string();
    options.log = [](const std::string&) {};
    HarlServer::UpdateServer gone(options);
    gone.Start();
    closedPort = gone.BaseUrl();
  }
  const struct {
    const char* fault;
    std::string base;
    const char* error;
  } cases[] = {
      {"/res/Linux/a.abd:status=404,times=1", Url(""), "HTTP/1.1 404 Not Found"},
      {"/res/Linux/a.abd:status=500,times=1", Url(""), "HTTP/1.1 500 Internal Server Error"},
      {"/res/Linux/a.abd:no-length,times=1", Url(""), "the answer declares no Content-Length"},
      {nullptr, closedPort, "Cannot connect to destination host"},
  };
  clock->Set(1.0);  // early in a run: a failed request is given up at once all the same
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    if (c.fault != nullptr) Fault(c.fault);
    console.Clear();
    DownloadRequest request(c.base + "/res/Linux/a.abd");
    ASSERT_TRUE(UpdateUntil(request, [&](bool) { return request.IsFailed(); }));
    EXPECT_FALSE(request.Update());
    EXPECT_EQ(request.HasSizeTimestamp(), 0.0f);
    EXPECT_TRUE(request.IsStalled());
    EXPECT_EQ(console.Texts(Engine::LogType::Error),
              std::vector<std::string>{"DownLoad Res failed, " + request.Url() + ", err:" + c.error});
  }
}

TEST_F(DownloadRequestTest, StallsAfterMoreThanFourSecondsWithoutBytes) {
  Fault("/res/Linux/a.abd:stall-after=1000,times=1");
  DownloadRequest request(Url("/res/Linux/a.abd"));
  ASSERT_TRUE(UpdateUntil(request, [&](bool) { return request.CurSize() == kStallAt; }));
  clock->Advance(4.0);
  EXPECT_FALSE(request.Update());
  EXPECT_FALSE(request.IsStalled());
  clock->Advance(0.01f);
  EXPECT_FALSE(request.Update());  // the resume step: a new request, the time of the last progress kept
  EXPECT_TRUE(request.IsStalled());
  EXPECT_FLOAT_EQ(request.HasSizeTimestamp(), 100.0f);
  request.ClearAll();
  EXPECT_FALSE(request.Update());
}

// After 1000 bytes the transfer stalls; more than 4 seconds later the resume step asks for the rest. Only a
// 206 that starts at byte 1000 of the same file continues it; every other answer starts the file again.
TEST_F(DownloadRequestTest, AResumedAnswerContinuesTheFileOnlyWhenItStartsAtCurSize) {
  const std::size_t newSize = kSize + 100;
  const struct {
    const char* name;
    const char* resumedFault;  // for the resumed request only
    bool newVersion;           // the server has another version of the file by then
    std::vector<std::string> ranges;
    Bytes result;
  } cases[] = {
      {"206 from curSize", nullptr, false, {"", "bytes=1000-"}, Content(kSize, 1)},
      {"200 with the whole file", "ignore-range", false, {"", "bytes=1000-", ""}, Content(kSize, 1)},
      {"206 from byte 0", "wrong-range", false, {"", "bytes=1000-", ""}, Content(kSize, 1)},
      {"404", "status=404", false, {"", "bytes=1000-", ""}, Content(kSize, 1)},
      {"206 of another version", nullptr, true, {"", "bytes=1000-", ""}, Content(newSize, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("res/Linux/a.abd", Content(kSize, 1));
    served.clear();
    Fault("/res/Linux/a.abd:stall-after=1000,times=1");
    if (c.resumedFault != nullptr) Fault(std::string("/res/Linux/a.abd:") + c.resumedFault + ",times=1");

    DownloadRequest request(Url("/res/Linux/a.abd"));
    ASSERT_TRUE(UpdateUntil(request, [&](bool) { return request.CurSize() == kStallAt; }));
    if (c.newVersion) folder.Write("res/Linux/a.abd", Content(newSize, 2));
    clock->Advance(4.5);
    ASSERT_TRUE(Complete(request));

    EXPECT_EQ(Bytes(request.DownBytes().begin(), request.DownBytes().end()), c.result);
    EXPECT_EQ(request.TotalSize(), static_cast<std::int64_t>(c.result.size()));
    std::vector<std::string> ranges;
    for (const auto& answered : Served(c.ranges.size())) ranges.push_back(answered.range);
    EXPECT_EQ(ranges, c.ranges);
  }
}

// Memory follows the bytes that arrive, not the length an answer declares: a declared petabyte with a
// small body holds that body, and the request ends by the no-progress rule.
TEST_F(DownloadRequestTest, ADeclaredLengthIsNotAllocatedAhead) {
  Fault("/res/Linux/a.abd:declare-length=1000000000000000,times=1");
  DownloadRequest request(Url("/res/Linux/a.abd"));
  ASSERT_TRUE(
      UpdateUntil(request, [&](bool) { return request.CurSize() == static_cast<std::int64_t>(kSize); }));
  EXPECT_EQ(request.TotalSize(), 1000000000000000);
  EXPECT_EQ(Bytes(request.DownBytes().begin(), request.DownBytes().end()), Content(kSize, 1));
  clock->Advance(4.1);
  EXPECT_FALSE(request.Update());
  EXPECT_TRUE(request.IsStalled());
}

}  // namespace
}  // namespace UpdateTesting
