// Script fetches against the update server on loopback, answered in Lua functions.
#include "net/HttpManager.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "assets/RegisterAssets.h"
#include "binding/LuaState.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "enginenet/EngineNetFixture.h"
#include "lua/ScriptRegistrations.h"
#include "net/RegisterNet.h"
#include "support/CoreFixture.h"

namespace {

using EngineNetTesting::Bytes;
using EngineNetTesting::WaitFor;
using HarlGame::HttpManager;

// Each function records "name:result"; a texture as its size.
constexpr const char* kScripts = R"lua(
calls = {}
function Recorder(name)
  return function(result)
    if type(result) ~= "string" then result = "texture " .. result.width .. "x" .. result.height end
    calls[#calls + 1] = name .. ":" .. result
  end
end
http = HarlGame.HttpManager.instance
)lua";

// Encodes a 3 by 2 RGBA image in memory, with 3 * 4 = 12 bytes per row. The encoder hands its
// output to the callback, which appends, so output in several pieces also stays whole. The unequal
// sides matter: swapped dimensions would show as "texture 2x3" in the recorded calls.
Bytes Png3x2() {
  const std::vector<std::uint8_t> rgba(3 * 2 * 4, 200);
  Bytes png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<Bytes*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, 3, 2, 4, rgba.data(), 3 * 4);
  return png;
}

// Joins the engine's frame loop, a loopback server with two files and a Lua state. Fetches
// progress only while a test runs frames, so results are checked after Settle, and Calls joins
// what the Recorder functions stored into one string.
class HttpManagerTest : public TestSupport::CoreTest, protected EngineNetTesting::LoopbackServer {
 protected:
  HttpManagerTest() {
    folder.Write("hello.txt", "hello");
    folder.Write("icon.png", Png3x2());
    HarlGame::RegisterEngine(lua);
    HarlGame::RegisterAssetsForLua(lua);
    HarlGame::RegisterNetForLua(lua);
    // Must follow the registrations, because the script reads HarlGame.HttpManager.instance as it
    // runs.
    lua.Run(kScripts, "=scripts");
    lua.Run("hello, icon = '" + Url("/hello.txt") + "', '" + Url("/icon.png") + "'", "=urls");
  }
  // The manager and its functions go while the state is still open.
  ~HttpManagerTest() override { Engine::FrameLoop::Reset(); }

  void Run(const std::string& code) { lua.Run(code, "=test"); }
  std::string Calls() { return lua.Run<std::string>("return table.concat(calls, ' | ')", "=calls"); }

  // Runs frames until every fetch has ended.
  bool Settle() {
    // Each poll runs one frame and then counts the running routines. The result is false when they
    // have not all ended before WaitFor gives up, hence the ASSERT_TRUE around the calls.
    return WaitFor([&] {
      Frame();
      return Engine::Routines::RunningCount() == 0;
    });
  }

  std::vector<std::string> ServedPaths(std::size_t count) {
    std::vector<std::string> paths;
    for (const auto& request : Served(count)) paths.push_back(request.path);
    return paths;
  }

  Binding::LuaState lua;
};

// Three fetches of one address overlap. All three reach the server, but only the function given
// first is called; the second is dropped, not queued.
TEST_F(HttpManagerTest, TheFirstFunctionKeepsTheAddressUntilAFetchOfItEnds) {
  Run(R"lua(
    http:StartGetHttpData(hello, Recorder("first"))
    http:StartGetHttpData(hello, Recorder("second"))
    started = http:HttpGetData(hello)
  )lua");
  EXPECT_EQ(Calls(), "");  // not inside the calls, however fast the loopback answers
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Calls(), "first:hello");
  EXPECT_EQ(ServedPaths(3), (std::vector<std::string>(3, "/hello.txt")));
  EXPECT_TRUE(lua.Run<bool>("return started:IsDone()", "=done"));

  // The earlier fetches have ended, so the address is free and a new function is accepted for it.
  Run(R"lua(http:StartGetHttpData(hello, Recorder("later")))lua");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Calls(), "first:hello | later:hello");
}

TEST_F(HttpManagerTest, TheFunctionGetsTheResultOrTheErrorText) {
  // The start and url fields are Lua names pasted into the script, not values: the first case runs
  // StartGetHttpData(hello, Recorder('f')), where hello is the global that holds the address.
  struct Case {
    const char* start;
    const char* url;
    const char* fault;  // empty: none
    const char* expected;
  };
  const Case cases[] = {
      {"StartGetHttpData", "hello", "", "hello"},
      {"StartGetHttpData", "hello", "/hello.txt:status=404", "HTTP/1.1 404 Not Found"},
      {"StartGetHttpData", "hello", "/hello.txt:delay=3000", "Request timeout"},
      {"StartGetHttpTexture", "icon", "", "texture 3x2"},
      {"StartGetHttpTexture", "icon", "/icon.png:status=404", "HTTP/1.1 404 Not Found"},
      {"StartGetHttpTexture", "icon", "/icon.png:delay=3000", "Request timeout"},
  };
  auto manager = HttpManager::instance();
  EXPECT_EQ(manager->Timeout(), std::chrono::seconds(5));
  // Shorter than the 3000 ms delay of the time-out cases, so these end with "Request timeout"
  // after about half a second instead of getting a late answer.
  manager->SetTimeout(std::chrono::milliseconds(500));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.url + " " + c.fault);
    // Cases share the same two paths, so a fault left from the case before would spoil the next
    // one.
    server.ClearFaults();
    if (*c.fault != '\0') Fault(c.fault);
    Run(std::string("calls = {} http:") + c.start + "(" + c.url + ", Recorder('f'))");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Calls(), std::string("f:") + c.expected);
  }
}

TEST_F(HttpManagerTest, WithoutAFunctionTheFetchRunsAndWithoutAnAddressNothingStarts) {
  Run(R"lua(
    http:StartGetHttpData(nil, Recorder("no address"))
    http:StartGetHttpTexture(nil, Recorder("no address"))
    http:StartGetHttpData(hello)
    http:HttpGetTexture(icon)
  )lua");
  // Of the four calls, the two with nil start no routine; the other two run although they have no
  // function.
  EXPECT_EQ(Engine::Routines::RunningCount(), 2u);
  ASSERT_TRUE(Settle());
  auto paths = ServedPaths(2);
  // The two fetches run side by side and may be served in either order, so the paths are sorted
  // before the comparison.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/hello.txt", "/icon.png"}));
  EXPECT_EQ(Calls(), "");
}

TEST_F(HttpManagerTest, AnErrorInTheFunctionReachesTheConsoleAndFreesTheAddress) {
  Run(R"lua(http:StartGetHttpData(hello, function() error("the callback failed") end))lua");
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(console.Contains("the callback failed"));

  // If the failed function had kept its hold on the address, this recorder would be ignored and
  // Calls would stay empty.
  Run(R"lua(http:StartGetHttpData(hello, Recorder("next")))lua");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Calls(), "next:hello");
}

TEST_F(HttpManagerTest, AFetchEndingAfterTheManagerIsGoneCallsNothing) {
  // The delay keeps both fetches unanswered while the manager's game object is destroyed below.
  Fault("/hello.txt:delay=200");
  Run(R"lua(http:StartGetHttpData(hello, Recorder("gone")))lua");
  auto manager = HttpManager::instance();
  // Started without an owner, so only its own check keeps it from the destroyed manager.
  const Engine::RoutineHandle unowned = Engine::Routines::Start(manager->HttpGetData(Url("/hello.txt")));
  Engine::Object::Destroy(manager->GetGameObject());
  // Waits for this one handle, since the fetch has to run to its end after the destruction for the
  // checks below to mean anything.
  ASSERT_TRUE(WaitFor([&] {
    Frame();
    return unowned.IsDone();
  }));
  EXPECT_FALSE(unowned.Failed());
  EXPECT_EQ(Calls(), "");
}

}  // namespace
