// `harlserver update` and `harlserver all` as processes: they serve on the port they print, obey their
// fault switches, and stop cleanly on SIGINT and SIGTERM.
#include <gtest/gtest.h>

#include "EngineNetFixture.h"
#include "engine/net/HttpRequest.h"
#include "support/ServerProcess.h"

namespace EngineNetTesting {

using TestSupport::ServerProcess;
namespace {

// "update: serving DIR on http://127.0.0.1:PORT/" -> "http://127.0.0.1:PORT"
std::string BaseUrlOf(const std::string& line) {
  const std::size_t at = line.find("http://");
  // The search comes first, so back() is never called on an empty line; a line that doesn't fit
  // gives an empty string, which the callers assert against.
  if (at == std::string::npos || line.back() != '/') return {};
  return line.substr(at, line.size() - 1 - at);
}

// Blocks until the request is done. The wait uses EXPECT because ASSERT cannot be used in a
// function that returns a value, so after a failed wait the status is still read and returned.
int StatusOf(const std::string& url) {
  Engine::HttpRequestOptions options;
  options.timeout = std::chrono::seconds(10);
  auto request = Engine::HttpRequest::Get(url, options);
  EXPECT_TRUE(WaitFor([&] { return request->IsDone(); }));
  return request->StatusCode();
}

TEST(UpdateCommandTest, ServesWithItsFaultSwitchesAndStopsOnEitherSignal) {
  ServedFolder folder;
  folder.Write("version.txt", "{\"code\":0}");
  folder.Write("res/Linux/a.abd", "bundle");
  // A fresh process per signal also gives the times=1 rule its single use back.
  for (const int signal : {SIGINT, SIGTERM}) {
    ServerProcess process({"update", "--root", folder.Root().string(), "--port", "0", "--fault",
                           "/version.txt:status=404,times=1", "--status", "500", "--one-at-a-time"});
    const std::string base = BaseUrlOf(process.ReadLineWith("update: serving "));
    ASSERT_FALSE(base.empty());
    // ReadLine takes the very next line, so the order of these three start-up lines is part of
    // what is tested. The plain --status 500 switch shows up as the rule *:status=500.
    EXPECT_EQ(process.ReadLine(), "update: fault rule /version.txt:status=404,times=1");
    EXPECT_EQ(process.ReadLine(), "update: fault rule *:status=500");
    EXPECT_EQ(process.ReadLine(), "update: one file answer at a time");
    EXPECT_EQ(StatusOf(base + "/version.txt"), 404);
    EXPECT_EQ(StatusOf(base + "/version.txt"), 500);  // the per-path rule is used up; the global one stays
    // Reading up to this log line also clears the way for the exact ReadLine after the signal.
    EXPECT_NE(process.ReadLineWith(" GET /version.txt -> 500, "), "");
    process.Signal(signal);
    EXPECT_EQ(process.ReadLine(),
              std::string("update: ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
    const int status = process.Wait();
    // The raw wait status tells an exit from a death by signal: a process killed by SIGINT without
    // handling it has WIFEXITED false and fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST(UpdateCommandTest, AllRunsBothServersInOneProcess) {
  ServedFolder folder;
  folder.Write("version.txt", "{\"code\":0}");
  ServerProcess process({"all", "--root", folder.Root().string(), "--update-port", "0", "--game-port", "0"});
  const std::string base = BaseUrlOf(process.ReadLineWith("update: serving "));
  ASSERT_FALSE(base.empty());
  EXPECT_NE(process.ReadLineWith("game: listening on 127.0.0.1:"), "");
  EXPECT_EQ(StatusOf(base + "/version.txt"), 200);
  process.Signal(SIGTERM);
  EXPECT_NE(process.ReadLineWith("all: SIGTERM, stopping"), "");
  const int status = process.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(UpdateCommandTest, RefusesABadFaultRule) {
  ServedFolder folder;
  // No signal is sent in this test, so the process has to end by itself, and with a code other
  // than zero.
  ServerProcess process({"update", "--root", folder.Root().string(), "--port", "0", "--fault", "/a:explode"});
  EXPECT_NE(process.ReadLineWith("--fault: unknown fault option \"explode\""), "");
  const int status = process.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
}

}  // namespace
}  // namespace EngineNetTesting
