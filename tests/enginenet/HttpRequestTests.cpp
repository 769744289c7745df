// The engine's HTTP client against the update server on loopback: declared lengths, reads as bytes arrive,
// byte ranges, the server's faults as the client sees them, and the error texts.
#include "engine/net/HttpRequest.h"

#include <gtest/gtest.h>

#include <asio.hpp>

#include "EngineNetFixture.h"
#include "support/RefusingPort.h"
#include "support/UnresolvableHost.h"

namespace EngineNetTesting {
namespace {

using Engine::HttpRequest;
using Engine::HttpRequestOptions;
namespace HttpErrors = Engine::HttpErrors;

// 48 full steps of 64 KiB and 17 bytes more, so the body cannot end exactly on a full read buffer.
constexpr std::size_t kFileSize = 3 * 1024 * 1024 + 17;

class HttpRequestTest : public ServerTest {
 protected:
  // The base class has already made the folder and started the server, so the file only has to be
  // there before a test sends its first request.
  HttpRequestTest() { folder.Write("res/Linux/big.abd", Pattern(kFileSize)); }

  // Reads in small steps, as a download does once per frame, until the request is done and drained.
  static Bytes ReadToEnd(HttpRequest& request) {
    Bytes all;
    std::array<std::uint8_t, 64 * 1024> step{};
    EXPECT_TRUE(WaitFor([&] {
      const std::size_t n = request.Read(step);
      all.insert(all.end(), step.begin(), step.begin() + static_cast<std::ptrdiff_t>(n));
      // An empty read alone only means that nothing new has come yet. Available() is asked after
      // IsDone(), so bytes that arrived between the read and the end of the transfer cause another
      // round instead of being lost.
      return n == 0 && request.IsDone() && request.Available() == 0;
    }));
    return all;
  }
};

TEST_F(HttpRequestTest, DeclaresTheLengthAndHandsOutTheBodyAsItArrives) {
  std::vector<std::shared_ptr<HttpRequest>> requests;
  // All eight transfers are started before any is read, so they overlap; the differing query still
  // names the same file.
  for (int i = 0; i < 8; ++i)
    requests.push_back(HttpRequest::Get(Url("/res/Linux/big.abd?version=" + std::to_string(i))));
  for (auto& request : requests) {
    ASSERT_TRUE(WaitFor([&] { return request->HasResponse(); }));
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->StatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(request->ContentLength(), kFileSize);
    EXPECT_EQ(request->Header("accept-ranges"), "bytes");
    EXPECT_FALSE(request->GetContentRange());
    EXPECT_EQ(ReadToEnd(*request), Pattern(kFileSize));
    EXPECT_FALSE(request->Failed());
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->BytesReceived(), kFileSize);
  }
}

TEST_F(HttpRequestTest, ByteRangesShowWhatTheServerReallyAnswered) {
  const Bytes file = Pattern(kFileSize);
  // bodyStart is the file offset of the first byte really sent, and both the expected length and
  // the expected content follow from it. Asking from 1000 normally brings 206 and kFileSize - 1000
  // bytes. With ignore-range the answer is 200 with the whole file, and with wrong-range it is a
  // 206 that starts at 0, so a caller has to go by the reported range and not by the one it asked
  // for.
  const struct {
    const char* fault;  // for the one request
    std::uint64_t from;
    int status;
    std::optional<Engine::ContentRange> range;
    std::uint64_t bodyStart;
  } cases[] = {
      {nullptr, 1000, 206, Engine::ContentRange{1000, kFileSize - 1, kFileSize}, 1000},
      {nullptr, kFileSize - 1, 206, Engine::ContentRange{kFileSize - 1, kFileSize - 1, kFileSize},
       kFileSize - 1},
      {"ignore-range", 1000, 200, std::nullopt, 0},
      {"wrong-range", 1000, 206, Engine::ContentRange{0, kFileSize - 1, kFileSize}, 0},
  };
  for (const auto& c : cases) {
    // times=1 spends the fault on this row's request, so the next row starts with a server that
    // behaves normally.
    if (c.fault != nullptr) Fault(std::string("/res/Linux/big.abd:") + c.fault + ",times=1");
    HttpRequestOptions options;
    options.rangeFrom = c.from;
    auto request = HttpRequest::Get(Url("/res/Linux/big.abd"), options);
    const Bytes body = ReadToEnd(*request);
    EXPECT_EQ(request->StatusCode(), c.status) << c.from;
    EXPECT_EQ(request->GetContentRange(), c.range) << c.from;
    EXPECT_EQ(request->ContentLength(), kFileSize - c.bodyStart) << c.from;
    EXPECT_TRUE(body == Bytes(file.begin() + static_cast<std::ptrdiff_t>(c.bodyStart), file.end())) << c.from;
  }
  HttpRequestOptions beyond;
  // Offsets run to kFileSize - 1, so this is the first one that cannot be satisfied.
  beyond.rangeFrom = kFileSize;
  auto request = HttpRequest::Get(Url("/res/Linux/big.abd"), beyond);
  ReadToEnd(*request);
  EXPECT_EQ(request->StatusCode(), 416);
  EXPECT_FALSE(request->Failed());  // an answer, not a failed transfer
}

TEST_F(HttpRequestTest, AStalledAnswerKeepsWhatArrivedUntilAborted) {
  Fault("/res/Linux/big.abd:stall-after=5000");
  auto request = HttpRequest::Get(Url("/res/Linux/big.abd"));
  // BytesReceived() counts what has arrived, whether or not it was read, so the test can wait for
  // the stall without draining anything.
  ASSERT_TRUE(WaitFor([&] { return request->BytesReceived() == 5000; }));
  EXPECT_EQ(request->ContentLength(), kFileSize);
  EXPECT_FALSE(request->IsDone());
  Bytes bytes(kFileSize);
  EXPECT_EQ(request->Read(bytes), 5000u);
  EXPECT_EQ(request->Read(bytes), 0u);  // nothing new: returns at once
  // Pattern() depends only on the position, so the shorter pattern equals the start of the file.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 5000, Pattern(5000).begin()));

  // The checks that follow do not wait: Abort() must leave the request done and failed by the time
  // it returns.
  request->Abort();
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Failed());
  EXPECT_EQ(request->Error(), HttpErrors::Aborted);
  // The abort reached the wire: the server sees the client close its stalled connection.
  const auto requests = Served(1);
  // Served() returns requests that have ended, so this entry exists only once the server has given
  // up the stalled answer, cut off after 5000 bytes.
  EXPECT_FALSE(requests[0].complete);
  EXPECT_EQ(requests[0].bodyBytes, 5000u);
}

TEST_F(HttpRequestTest, DestroyingARequestAbortsItsTransfer) {
  Fault("/res/Linux/big.abd:stall-after=10");
  auto request = HttpRequest::Get(Url("/res/Linux/big.abd"));
  ASSERT_TRUE(WaitFor([&] { return request->BytesReceived() == 10; }));
  // Drops the test's reference while the answer is stalled. If the transfer lived on, the server
  // would have no ended request to report and Served(1) would come back empty after its wait.
  request.reset();
  EXPECT_EQ(Served(1).size(), 1u);
}

TEST_F(HttpRequestTest, ADroppedConnectionFailsAfterTheBytesItBrought) {
  Fault("/res/Linux/big.abd:drop-after=5000");
  auto request = HttpRequest::Get(Url("/res/Linux/big.abd"));
  const Bytes body = ReadToEnd(*request);
  EXPECT_EQ(body, Pattern(5000));
  // The failure does not discard data: all 5000 bytes were readable first, and the declared length
  // still shows how much is missing.
  EXPECT_TRUE(request->Failed());
  EXPECT_EQ(request->Error(), HttpErrors::ConnectionLost);
  EXPECT_EQ(request->ContentLength(), kFileSize);
}

TEST_F(HttpRequestTest, AnAnswerWithoutALengthEndsWithTheConnection) {
  Fault("/res/Linux/big.abd:no-length");
  auto request = HttpRequest::Get(Url("/res/Linux/big.abd"));
  ASSERT_TRUE(WaitFor([&] { return request->HasResponse(); }));
  // With no declared length to compare against, the closing connection is the normal end of the
  // body, so the same event that fails a transfer of known length succeeds here.
  EXPECT_FALSE(request->ContentLength());
  EXPECT_EQ(ReadToEnd(*request), Pattern(kFileSize));
  EXPECT_FALSE(request->Failed());
}

TEST_F(HttpRequestTest, AnHttpErrorStatusIsAnAnswer) {
  auto request = HttpRequest::Get(Url("/res/Linux/missing.abd"));
  const Bytes body = ReadToEnd(*request);
  EXPECT_EQ(request->StatusCode(), 404);
  EXPECT_EQ(request->StatusLine(), "HTTP/1.1 404 Not Found");
  // Failed() is about the transfer only, so callers must check the status as well; the 404 page
  // arrives as an ordinary body.
  EXPECT_FALSE(request->Failed());
  EXPECT_EQ(std::string(body.begin(), body.end()), "no such file\n");
}

TEST_F(HttpRequestTest, FailedTransfersSayWhy) {
  Fault("/slow.txt:delay=10000");
  folder.Write("slow.txt", "late");
  // Lives until the end of the test, so the port goes on refusing while the table below is run.
  const TestSupport::RefusingPort refusing;
  const struct {
    std::string url;
    std::chrono::milliseconds timeout;
    std::string_view error;
  } cases[] = {
      {Url("/slow.txt"), std::chrono::milliseconds(200), HttpErrors::Timeout},
      {"http://" + TestSupport::kUnresolvableHost + "/version.txt", {}, HttpErrors::CannotResolveHost},
      {"http://127.0.0.1:" + std::to_string(refusing.Port()) + "/version.txt", {}, HttpErrors::CannotConnect},
      {"file://" + (folder.Root() / "missing.txt").string(), {}, HttpErrors::CannotReadFile},
      {"gopher://127.0.0.1/", {}, HttpErrors::UnsupportedProtocol},
      {"http://[::1/", {}, HttpErrors::MalformedUrl},
  };
  for (const auto& c : cases) {
    HttpRequestOptions options;
    // The rows with {} pass zero milliseconds. Zero must not act as an immediate limit, since
    // those rows expect their own errors and not Timeout.
    options.timeout = c.timeout;
    auto request = HttpRequest::Get(c.url, options);
    ASSERT_TRUE(WaitFor([&] { return request->IsDone(); })) << c.url;
    EXPECT_TRUE(request->Failed()) << c.url;
    EXPECT_EQ(request->Error(), c.error) << c.url;
    // This is what sets these cases apart from a 404: no answer came at all, so there is no status
    // to look at.
    EXPECT_FALSE(request->HasResponse()) << c.url;
  }
}

TEST_F(HttpRequestTest, ReadsFileUrlsWithTheirSizeAndRanges) {
  const std::string url = "file://" + (folder.Root() / "res/Linux/big.abd").string();
  auto whole = HttpRequest::Get(url);
  EXPECT_EQ(ReadToEnd(*whole), Pattern(kFileSize));
  EXPECT_TRUE(whole->HasResponse());
  // A file has no HTTP status, so success shows as a response that has not failed, never as 200.
  EXPECT_EQ(whole->StatusCode(), 0);
  EXPECT_EQ(whole->ContentLength(), kFileSize);
  EXPECT_FALSE(whole->Failed());

  HttpRequestOptions options;
  // An offset 10 before the end leaves exactly the last 10 bytes, so rangeFrom works for files as
  // it does over HTTP.
  options.rangeFrom = kFileSize - 10;
  auto tail = HttpRequest::Get(url, options);
  const Bytes file = Pattern(kFileSize);
  EXPECT_EQ(ReadToEnd(*tail), Bytes(file.end() - 10, file.end()));
}

}  // namespace
}  // namespace EngineNetTesting
