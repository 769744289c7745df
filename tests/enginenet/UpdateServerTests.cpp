// The update server on the wire: what it writes for good, bad and pipelined requests, its control paths,
// and what it records. The client-side view of its faults is in HttpRequestTests.cpp.
#include "UpdateServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineNetFixture.h"
#include "RawHttpClient.h"

namespace EngineNetTesting {
namespace {

// Puts two files into the served folder for the tests below: a version file of 10 bytes and a
// bundle of 1000 patterned bytes, so offsets run from 0 to 999.
class UpdateServerTest : public ServerTest {
 protected:
  UpdateServerTest() {
    folder.Write("version.txt", "{\"code\":0}");
    folder.Write("res/Linux/a.abd", Pattern(1000));
  }
};

// A file beside the served folder, named "<folder>-secret.txt", which no request may reach; removed again
// with the test.
struct FileBeside {
  explicit FileBeside(const std::filesystem::path& folder) : path(folder.string() + "-secret.txt") {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a request can look for it.
    std::ofstream(path) << "secret";
  }
  ~FileBeside() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// All five requests go out before an answer is read, so the server must split them out of one
// stream and answer in order. Only the last asks to close, which is what lets ServerClosed succeed
// at the end.
TEST_F(UpdateServerTest, AnswersPipelinedRequestsOnOneConnectionWithLengthsAndRanges) {
  RawHttpClient client(server.Port());
  client.Send(
      "GET /version.txt?time=638000000000000000 HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /res/Linux/a.abd?version=1.0.2 HTTP/1.1\r\nRange: bytes=990-\r\n\r\n"
      "HEAD /res/Linux/a.abd HTTP/1.1\r\n\r\n"
      "GET /res/Linux/a.abd HTTP/1.1\r\nRange: bytes=1000-\r\n\r\n"
      "GET /res/Linux/a.abd HTTP/1.1\r\nConnection: close\r\n\r\n");

  const RawResponse version = client.ReadResponse();
  EXPECT_EQ(version.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(version.Header("Content-Length"), "10");
  EXPECT_EQ(version.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(version.Header("Connection"), "keep-alive");
  EXPECT_EQ(version.body, "{\"code\":0}");

  const RawResponse partial = client.ReadResponse();
  EXPECT_EQ(partial.statusLine, "HTTP/1.1 206 Partial Content");
  EXPECT_EQ(partial.Header("Content-Range"), "bytes 990-999/1000");
  EXPECT_EQ(partial.Header("Content-Length"), "10");
  const Bytes all = Pattern(1000);
  // The open range bytes=990- reaches the last offset, 999, which makes 999 - 990 + 1 = 10 bytes.
  EXPECT_EQ(partial.body, Text(Bytes(all.begin() + 990, all.end())));

  // The true flag reads the head alone. An answer to HEAD declares 1000 bytes but sends none, so a
  // reader that trusted the length would swallow the answers that follow.
  const RawResponse head = client.ReadResponse(true);
  EXPECT_EQ(head.Status(), 200);
  EXPECT_EQ(head.Header("Content-Length"), "1000");
  EXPECT_EQ(head.Header("Accept-Ranges"), "bytes");

  const RawResponse beyond = client.ReadResponse();
  // Offset 1000 is one past the last byte. The 416 names the real size so that the client can
  // correct itself.
  EXPECT_EQ(beyond.Status(), 416);
  EXPECT_EQ(beyond.Header("Content-Range"), "bytes */1000");

  const RawResponse last = client.ReadResponse();
  EXPECT_EQ(last.Status(), 200);
  EXPECT_EQ(last.Header("Connection"), "close");
  EXPECT_EQ(last.body, Text(all));
  EXPECT_TRUE(client.ServerClosed());

  const auto requests = Served(5);
  // Asserted, not just expected, because the checks below index the list.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].path, "/version.txt");
  EXPECT_EQ(requests[1].target, "/res/Linux/a.abd?version=1.0.2");
  EXPECT_EQ(requests[1].range, "bytes=990-");
  // The record counts body bytes sent, not the file's size: 10 for the range, and 0 for HEAD in
  // spite of its Content-Length.
  EXPECT_EQ(requests[1].bodyBytes, 10u);
  EXPECT_EQ(requests[2].method, "HEAD");
  EXPECT_EQ(requests[2].bodyBytes, 0u);
  EXPECT_TRUE(requests[4].complete);
}

TEST_F(UpdateServerTest, RefusesBadRequestsAndNeverLeavesTheFolder) {
  const FileBeside secret(folder.Root());
  // This file really exists beside the folder, so a server that followed the ".." would answer 200
  // with "secret". The 403 therefore comes from the path check and not from a missing file.
  const std::string sibling = "/../" + folder.Root().filename().string() + "-secret.txt";
  // The closes flag marks requests after which the connection cannot go on, such as a head that
  // cannot be parsed or a body the server will not take. The others are refused but leave the
  // stream at a known place.
  const struct {
    std::string request;
    int status;
    bool closes;
  } cases[] = {
      {"GET " + sibling + " HTTP/1.1\r\n\r\n", 403, false},
      {"GET /%2e%2e/" + folder.Root().filename().string() + "-secret.txt HTTP/1.1\r\n\r\n", 403, false},
      {"GET /res/..%2f..%2f..%2fetc/passwd HTTP/1.1\r\n\r\n", 403, false},
      {"GET /version.txt%00.png HTTP/1.1\r\n\r\n", 403, false},
      {"GET /res HTTP/1.1\r\n\r\n", 404, false},  // a folder
      {"GET /missing.txt HTTP/1.1\r\n\r\n", 404, false},
      {"POST /version.txt HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405, false},
      {"GET http://127.0.0.1/version.txt HTTP/1.1\r\n\r\n", 400, false},
      {"GET /a%zz HTTP/1.1\r\n\r\n", 400, false},
      {"NONSENSE\r\n\r\n", 400, true},
      {"GET / HTTP/3.0\r\n\r\n", 505, true},
      {"GET / HTTP/1.1\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n", 431, true},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501, true},
      {"GET / HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n", 413, true},
      {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400, true},
  };
  for (const auto& c : cases) {
    // The trace is cut to 60 characters because one request carries a header of 20000.
    SCOPED_TRACE(c.request.substr(0, 60));
    RawHttpClient client(server.Port());
    client.Send(c.request);
    const RawResponse response = client.ReadResponse();
    EXPECT_EQ(response.Status(), c.status) << c.request.substr(0, 60);
    EXPECT_EQ(response.body.find("secret"), std::string::npos);
    if (c.closes) {
      EXPECT_TRUE(client.ServerClosed()) << c.request.substr(0, 60);
    } else {
      // The connection is still good for the next request.
      client.Send("GET /version.txt HTTP/1.1\r\n\r\n");
      // In the POST case this also proves that the refused body was read: a leftover "abc" would
      // run into the next request line and turn its method into "abcGET".
      EXPECT_EQ(client.ReadResponse().body, "{\"code\":0}") << c.request.substr(0, 60);
    }
  }
}

// Three rules share one path, each good for one use. A request takes a single rule, the earliest
// one still left, so the requests below must stay in this order: cut short, wrong range, ignored
// range, then a normal answer.
TEST_F(UpdateServerTest, WritesTheFaultsItIsAskedForOnTheWire) {
  Fault("/version.txt:no-length,times=1");
  Fault("/res/Linux/a.abd:drop-after=100,times=1");
  Fault("/res/Linux/a.abd:wrong-range,times=1");
  Fault("/res/Linux/a.abd:ignore-range,times=1");
  {
    RawHttpClient client(server.Port());
    client.Send("GET /version.txt HTTP/1.1\r\n\r\n");
    const RawResponse response = client.ReadResponse();
    // Without a length the client can only find the end of the body by the close, so the answer
    // has to announce "close" although the request didn't ask for it.
    EXPECT_FALSE(response.Header("Content-Length"));
    EXPECT_EQ(response.Header("Connection"), "close");
    EXPECT_EQ(response.body, "{\"code\":0}");  // ended by the close
  }
  {
    RawHttpClient client(server.Port());
    client.Send("GET /res/Linux/a.abd HTTP/1.1\r\n\r\n");
    // Reads the raw stream because the body is shorter than declared, and a reader going by
    // Content-Length would wait for 900 bytes that never come.
    const std::string written = client.ReadToEnd();
    EXPECT_NE(written.find("Content-Length: 1000\r\n"), std::string::npos);
    // Adding 4 skips the blank line's "\r\n\r\n", leaving the body alone to be counted.
    EXPECT_EQ(written.size() - (written.find("\r\n\r\n") + 4), 100u);
  }
  RawHttpClient client(server.Port());
  client.Send("GET /res/Linux/a.abd HTTP/1.1\r\nRange: bytes=500-\r\n\r\n");
  const RawResponse wrong = client.ReadResponse();
  EXPECT_EQ(wrong.Status(), 206);
  // The request asked for 500 onwards, yet the answer is a 206 that covers the file from 0; its
  // header and body agree with each other but not with the request.
  EXPECT_EQ(wrong.Header("Content-Range"), "bytes 0-999/1000");
  EXPECT_EQ(wrong.body.size(), 1000u);
  client.Send("GET /res/Linux/a.abd HTTP/1.1\r\nRange: bytes=500-\r\n\r\n");
  const RawResponse ignored = client.ReadResponse();
  // An ignored range looks like a request that never had one: 200 and no Content-Range.
  EXPECT_EQ(ignored.Status(), 200);
  EXPECT_FALSE(ignored.Header("Content-Range"));
  client.Send("GET /res/Linux/a.abd HTTP/1.1\r\nRange: bytes=500-\r\n\r\n");
  EXPECT_EQ(client.ReadResponse().Status(), 206);  // every rule used up
  EXPECT_TRUE(server.Faults().empty());

  const auto requests = Served(5);
  EXPECT_EQ(requests[0].fault, "no-length");
  EXPECT_FALSE(requests[1].complete);
  // The record shows what went out before the cut, 100 of the 1000 bytes, and marks the answer
  // incomplete.
  EXPECT_EQ(requests[1].bodyBytes, 100u);
  EXPECT_EQ(requests[4].fault, "");
}

TEST_F(UpdateServerTest, ControlPathsSetListAndClearFaultsAndReportRequests) {
  RawHttpClient client(server.Port());
  // One rule per line, written exactly as the server formats them, so the listing below can be
  // compared with the text that was sent.
  const std::string rules = "/version.txt:status=500\n*:delay=1\n";
  client.Send("PUT /_harl/faults HTTP/1.1\r\nContent-Length: " + std::to_string(rules.size()) + "\r\n\r\n" +
              rules);
  EXPECT_EQ(client.ReadResponse().body, "2 fault rules\n");
  client.Send("GET /_harl/faults HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.ReadResponse().body, rules);
  client.Send("POST /_harl/faults HTTP/1.1\r\nContent-Length: 5\r\n\r\nbogus");
  const RawResponse refused = client.ReadResponse();
  // A refused list must leave the rules in force as they were, which the 500 on the next request
  // confirms.
  EXPECT_EQ(refused.Status(), 400);
  EXPECT_NE(refused.body.find("bogus"), std::string::npos);

  client.Send("GET /version.txt HTTP/1.1\r\n\r\n");
  const RawResponse failed = client.ReadResponse();
  // The path matches both rules. The first one listed decides, so the status fault wins over the
  // delay.
  EXPECT_EQ(failed.statusLine, "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(failed.body, "500 Internal Server Error\n");

  client.Send("DELETE /_harl/faults HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.ReadResponse().Status(), 200);
  client.Send("GET /version.txt HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.ReadResponse().Status(), 200);
  client.Send("GET /_harl/requests HTTP/1.1\r\n\r\n");
  // Control requests are left out of the report. The numbers are the status and the body bytes:
  // "500 Internal Server Error" and its newline make 26, the version file 10.
  EXPECT_EQ(client.ReadResponse().body, "GET /version.txt 500 26\nGET /version.txt 200 10\n");
}

TEST_F(UpdateServerTest, StopEndsStalledAnswersAndRecordsThemAsCut) {
  Fault("/res/Linux/a.abd:stall-after=300");
  RawHttpClient client(server.Port());
  client.Send("GET /res/Linux/a.abd HTTP/1.1\r\n\r\n");
  // Only the head is read here, since the body will never be complete; the 300 bytes are fetched
  // by count next.
  const RawResponse head = client.ReadResponse(true);
  EXPECT_EQ(head.Header("Content-Length"), "1000");
  // Relies on Pattern(300) being the same as the first 300 bytes of Pattern(1000).
  EXPECT_EQ(client.ReadExactly(300), Text(Bytes(Pattern(300))));
  server.Stop();
  EXPECT_EQ(client.ReadToEnd(), "");  // nothing after the stall
  // Taken straight after Stop with no further wait, so Stop must not return before the cut answer
  // has been recorded.
  const auto requests = server.TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].complete);
  EXPECT_EQ(requests[0].bodyBytes, 300u);
}

// One file answer at a time over all connections: a second client waits, unanswered, while the first
// answer stalls, and is answered once that answer ends; control paths are not held up.
TEST_F(UpdateServerTest, OneAtATimeAnswersTheNextConnectionOnlyWhenTheCurrentAnswerEnds) {
  // Uses a server of its own because the option is set before the start, along with the rule and
  // the control paths.
  HarlServer::UpdateServerOptions options;
  options.root = folder.Root().string();
  options.control = true;
  options.oneAtATime = true;
  options.log = [](const std::string&) {};
  // With times=1 the stall hits the first download only, so the same file can be fetched whole at
  // the end.
  options.faults = {HarlServer::ParseFaultRule("/res/Linux/a.abd:stall-after=300,times=1")};
  HarlServer::UpdateServer serial(options);
  serial.Start();

  // Held by pointer so that the test can drop this connection halfway through.
  auto first = std::make_unique<RawHttpClient>(serial.Port());
  first->Send("GET /res/Linux/a.abd HTTP/1.1\r\n\r\n");
  EXPECT_EQ(first->ReadResponse(true).Header("Content-Length"), "1000");
  EXPECT_EQ(first->ReadExactly(300), Text(Bytes(Pattern(300))));

  RawHttpClient second(serial.Port());
  second.Send("GET /version.txt HTTP/1.1\r\n\r\n");
  RawHttpClient control(serial.Port());
  control.Send("GET /_harl/faults HTTP/1.1\r\n\r\n");
  // The control answer arrives while the second client is already waiting, which shows that the
  // server still takes connections and holds back only file answers.
  EXPECT_EQ(control.ReadResponse().Status(), 200);
  EXPECT_FALSE(second.AnswerArrivesWithin(300));

  first.reset();  // the stalled answer ends when its client goes
  const RawResponse answer = second.ReadResponse();
  EXPECT_EQ(answer.Status(), 200);
  EXPECT_EQ(answer.body, "{\"code\":0}");
  second.Send("GET /res/Linux/a.abd HTTP/1.1\r\n\r\n");
  // The turn was passed on properly: the second client gets its next file on the same connection,
  // complete, as the stall rule is spent.
  EXPECT_EQ(second.ReadResponse().body, Text(Pattern(1000)));
}

}  // namespace
}  // namespace EngineNetTesting
