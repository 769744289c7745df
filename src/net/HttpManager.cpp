#include "net/HttpManager.h"

#include <memory>
#include <utility>

#include "engine/net/WebRequest.h"

namespace HarlGame {

void HttpManager::StartGetHttpData(const std::optional<std::string>& url, Binding::LuaFunction luafunc) {
  StartFetch(url, std::move(luafunc), Kind::Text);
}

void HttpManager::StartGetHttpTexture(const std::optional<std::string>& url, Binding::LuaFunction luafunc) {
  StartFetch(url, std::move(luafunc), Kind::Texture);
}

Engine::Routine HttpManager::HttpGetData(std::string url) {
  return Fetch(Engine::Handle<HttpManager>(this), std::move(url), Kind::Text, m_timeout);
}

Engine::Routine HttpManager::HttpGetTexture(std::string url) {
  return Fetch(Engine::Handle<HttpManager>(this), std::move(url), Kind::Texture, m_timeout);
}

void HttpManager::StartFetch(const std::optional<std::string>& url, Binding::LuaFunction luafunc, Kind kind) {
  if (!url) return;
  // try_emplace leaves the function alone when the address is taken: the first one keeps it.
  if (!luafunc.Empty()) m_wwwCallDic.try_emplace(*url, std::move(luafunc));
  Engine::Routines::Start(kind == Kind::Text ? HttpGetData(*url) : HttpGetTexture(*url), this);
}

Engine::Routine HttpManager::Fetch(Engine::Handle<HttpManager> self, std::string url, Kind kind,
                                   std::chrono::milliseconds timeout) {
  const std::shared_ptr<Engine::WebRequest> request = kind == Kind::Text
                                                          ? Engine::WebRequest::Get(url, timeout)
                                                          : Engine::WebRequest::GetTexture(url, timeout);
  // A transfer may end before the first wait on it: the function is still called in a later frame, never
  // inside the call that started the fetch, before the script has gone on (a second function for the
  // address would then be taken too).
  co_await Engine::NextFrame{};
  co_await request;
  HttpManager* manager = self.Get();
  if (manager == nullptr) co_return;
  const auto entry = manager->m_wwwCallDic.find(url);
  if (entry == manager->m_wwwCallDic.end()) co_return;
  // Out of the dictionary before the call, so that an error raised by the function cannot leave the
  // address held by it.
  const Binding::LuaFunction luafunc = std::move(entry->second);
  manager->m_wwwCallDic.erase(entry);
  if (!luafunc.Valid()) co_return;  // its Lua state has closed
  if (request->GetResult() != Engine::WebRequest::Result::Success) {
    luafunc.Call(request->Error());
  } else if (kind == Kind::Text) {
    luafunc.Call(request->Text());
  } else {
    luafunc.Call(request->Texture());
  }
}

}  // namespace HarlGame
