#pragma once
// HttpManager: text and image fetches for the scripts that never block the frame; the result comes back in
// a script function.
//
//   HarlGame.HttpManager.instance:StartGetHttpData(url, function(text) ... end)
//   HarlGame.HttpManager.instance:StartGetHttpTexture(url, function(textureOrError) ... end)
//
// One function per address: the first function registered for an address keeps it until a fetch of that
// address ends; a function handed over while one is registered is dropped, yet its fetch still runs. When a
// fetch ends (seen in a frame after the one that started it, never inside the starting call) and a
// function is registered for its address, the entry is taken out and the function is called with one
// argument: the error text when the request failed (an HTTP status of 400 or more, a network error, a
// time-out: the texts of engine/net/WebRequest.h), otherwise the body as text or the decoded texture (an
// engine texture, owned by the engine). Without an entry the result is dropped. Two
// fetches of one address may run at once: the first to end calls the function, the second ends silently.
// The function's results are ignored; an error it raises ends that fetch's routine and reaches the error
// channel, and the address is free again (its entry was taken out before the call).
//
// HttpGetData and HttpGetTexture are the fetches themselves, as routines to start; scripts call them to
// start one at once (it answers only a function registered earlier) and get its Engine.RoutineHandle.
//
// A per-application component singleton (under the persistent root); fetches run as routines owned by it,
// so they end with it. Main thread only; the transfers themselves run on the engine's HTTP thread.
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

#include "binding/Ref.h"
#include "core/BehaviourSingleton.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace HarlGame {

class HttpManager : public Core::BehaviourSingleton<HttpManager> {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(5);

  const char* TypeName() const override { return "HttpManager"; }

  // Without a url nothing happens; without a function (an empty one) the fetch runs and its result is
  // dropped.
  void StartGetHttpData(const std::optional<std::string>& url, Binding::LuaFunction luafunc);
  void StartGetHttpTexture(const std::optional<std::string>& url, Binding::LuaFunction luafunc);

  // The fetches, not yet started. They hold the manager by handle: started with any owner, a fetch that
  // ends after the manager is gone calls nothing.
  Engine::Routine HttpGetData(std::string url);
  Engine::Routine HttpGetTexture(std::string url);

  // The time-out of every request started from now on (the whole transfer).
  std::chrono::milliseconds Timeout() const { return m_timeout; }
  void SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

 private:
  enum class Kind { Text, Texture };

  void StartFetch(const std::optional<std::string>& url, Binding::LuaFunction luafunc, Kind kind);
  static Engine::Routine Fetch(Engine::Handle<HttpManager> self, std::string url, Kind kind,
                               std::chrono::milliseconds timeout);

  // Address -> the function waiting for its result.
  std::unordered_map<std::string, Binding::LuaFunction> m_wwwCallDic;
  std::chrono::milliseconds m_timeout = kDefaultTimeout;
};

}  // namespace HarlGame
