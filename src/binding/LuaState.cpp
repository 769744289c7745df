#include "binding/LuaState.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "binding/detail/Objects.h"
#include "binding/detail/Thunk.h"
#include "engine/Console.h"
#include "engine/Errors.h"

namespace Binding {

namespace Detail {

void StateToken::Release(int ref) noexcept {
  if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
  if (OnOwnerThread()) {
    if (m_alive) luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
    return;
  }
  std::lock_guard lock(m_mutex);
  if (m_alive) m_pending.push_back(ref);
}

std::vector<int> StateToken::TakePending() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_pending, {});
}

void StateToken::MarkClosed() {
  std::lock_guard lock(m_mutex);
  m_alive = false;
  m_pending.clear();
}

int PcallAndStopCollector(lua_State* L, int arguments, int results, int handler) {
  const int status = lua_pcall(L, arguments, results, handler);
  lua_gc(L, LUA_GCSTOP, 0);
  return status;
}

int CatchUpCollectorNow(lua_State* L) {
  lua_pushcfunction(L, &StepCollector);
  if (PcallAndStopCollector(L, 0, 0, 0) != LUA_OK) return lua_error(L);
  return 0;
}

namespace {

// Upvalue 1: the kilobytes of work owed.
int StepOnce(lua_State* L) {
  lua_gc(L, LUA_GCSTEP, static_cast<int>(lua_tointeger(L, lua_upvalueindex(1))));
  return 0;
}

// A failing finaliser ends a step before the work owed is done (and Lua forgets the rest of its debt), and
// each step runs only a few finalisers: the step is made again after each failure (up to this many), so
// that garbage with failing finalisers cannot keep a cycle from ever ending.
constexpr int kFailuresPerStep = 64;

}  // namespace

// As large a step as the automatic collector would have made for what was allocated; raises the first
// finaliser error once the step is done.
int StepCollector(lua_State* L) {
  StateData& data = Data(L);
  const std::size_t kilobytes = std::exchange(data.allocatedSinceStep, 0) / 1024;
  if (data.collectorStoppedByScript) return 0;
  const lua_Integer owed =
      static_cast<lua_Integer>(std::min<std::size_t>(kilobytes, std::numeric_limits<int>::max()));
  const int firstError = lua_gettop(L) + 1;
  for (int failures = 0; failures < kFailuresPerStep; ++failures) {
    lua_pushinteger(L, owed);
    lua_pushcclosure(L, &StepOnce, 1);
    if (PcallAndStopCollector(L, 0, 0, 0) == LUA_OK) break;
    if (lua_gettop(L) > firstError) lua_pop(L, 1);  // keep the first
  }
  if (lua_gettop(L) >= firstError) return lua_error(L);
  return 0;
}

}  // namespace Detail

namespace {

using Detail::Data;
using Detail::StateData;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees each object's lifetime only in memory of the system's own.
constexpr bool kPoolSmallBlocks = false;
#else
constexpr bool kPoolSmallBlocks = true;
#endif

// Ends the process instead of raising a memory error: see the header. Counts what it hands out (in the
// state's allocatedSinceStep), so that Tick can step the collector by as much.
void* Allocate(void* state, void* block, std::size_t oldSize, std::size_t size) {
  StateData& data = *static_cast<StateData*>(state);
  // For a new block Lua passes the kind of object in oldSize, not a size.
  const std::size_t before = block == nullptr ? 0 : oldSize;
  if (size == 0) {
    if (kPoolSmallBlocks) {
      data.smallBlocks.Free(block, before);
    } else {
      std::free(block);
    }
    return nullptr;
  }
  if (size > before) data.allocatedSinceStep += size - before;
  void* resized = kPoolSmallBlocks ? data.smallBlocks.Resize(block, before, size) : std::realloc(block, size);
  if (resized == nullptr) {
    std::fputs("[error] Lua: out of memory\n", stderr);
    std::abort();
  }
  return resized;
}

int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  std::fprintf(stderr, "[error] unprotected Lua error: %s\n", message != nullptr ? message : "(no message)");
  std::fflush(stderr);
  return 0;  // Lua aborts
}

bool WriteLog(lua_State* L, std::string_view text) noexcept {
  return Detail::Guarded(L, [text] { Engine::Console::Log(text); }) == Detail::Outcome::Ok;
}

// print: the arguments through tostring, tab-separated, as one line of the plain console channel.
int Print(lua_State* L) {
  const int count = lua_gettop(L);
  luaL_Buffer line;
  luaL_buffinit(L, &line);
  for (int idx = 1; idx <= count; ++idx) {
    if (idx > 1) luaL_addchar(&line, '\t');
    luaL_tolstring(L, idx, nullptr);
    luaL_addvalue(&line);
  }
  luaL_pushresult(&line);
  std::size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  if (!WriteLog(L, std::string_view(text, size))) return Detail::Raise(L, Detail::Outcome::HostError);
  return 0;
}

struct SearcherEntry : Detail::Owned {
  ModuleSearcher searcher;
  std::function<std::string(const std::string&)> describeMiss;
  std::string miss;                  // the same hand-over for describeMiss
  std::optional<ModuleChunk> found;  // hand-over from the guarded call to the loader push
};

// A package.searchers entry (upvalue 1 = the SearcherEntry): the module's loader and its chunk name, or a
// string saying why not.
int SearchModule(lua_State* L) {
  auto& entry = *static_cast<SearcherEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
  const char* name = luaL_checkstring(L, 1);
  const Detail::Outcome outcome = Detail::Guarded(L, [&] { entry.found = entry.searcher(name); });
  if (outcome != Detail::Outcome::Ok) return Detail::Raise(L, outcome);
  if (!entry.found) {
    // No C++ object may live in this frame when Lua raises: the text is handed over in the entry.
    if (entry.describeMiss) {
      const Detail::Outcome described = Detail::Guarded(L, [&] { entry.miss = entry.describeMiss(name); });
      if (described != Detail::Outcome::Ok) return Detail::Raise(L, described);
    }
    if (entry.miss.empty()) {
      lua_pushfstring(L, "\n\tno module '%s' in the host's searcher", name);
    } else {
      lua_pushfstring(L, "\n\t%s", entry.miss.c_str());
      entry.miss.clear();
    }
    return 1;
  }
  const int status = luaL_loadbufferx(L, entry.found->bytes.data(), entry.found->bytes.size(),
                                      entry.found->chunkName.c_str(), nullptr);
  lua_pushstring(L, entry.found->chunkName.c_str());
  entry.found.reset();
  if (status != LUA_OK) {
    return luaL_error(L, "error loading module '%s' from '%s':\n\t%s", name, lua_tostring(L, -1),
                      lua_tostring(L, -2));
  }
  return 2;
}

std::atomic<std::uint64_t> g_nextSerial{1};

// collectgarbage (upvalue 1 = the standard one): "stop", "restart" and "isrunning" are about the steps
// the host makes (the automatic collector never runs); every other option is the standard one.
int CollectGarbage(lua_State* L) {
  const char* option = luaL_optstring(L, 1, "collect");
  StateData& data = Data(L);
  if (std::strcmp(option, "stop") == 0 || std::strcmp(option, "restart") == 0) {
    data.collectorStoppedByScript = option[0] == 's';
    lua_pushinteger(L, 0);
    return 1;
  }
  if (std::strcmp(option, "isrunning") == 0) {
    lua_pushboolean(L, !data.collectorStoppedByScript);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  if (Detail::PcallAndStopCollector(L, lua_gettop(L) - 1, LUA_MULTRET, 0) != LUA_OK) return lua_error(L);
  return lua_gettop(L);
}

int PushTraceback(lua_State* L) {
  luaL_traceback(L, static_cast<lua_State*>(lua_touserdata(L, 1)), nullptr, 1);  // from the caller
  return 1;
}

// Calls the C function with one light userdata argument under lua_pcall; throws LuaError.
void CallProtected(lua_State* L, lua_CFunction function, void* argument, int results) {
  lua_pushcfunction(L, &Detail::MessageHandler);
  lua_pushcfunction(L, function);
  lua_pushlightuserdata(L, argument);
  if (Detail::PcallAndStopCollector(L, 1, results, -3) != LUA_OK) Detail::ThrowCallError(L);
}

}  // namespace

LuaState::LuaState() : m_data(std::make_unique<StateData>()) {
  lua_State* L = lua_newstate(&Allocate, m_data.get());
  if (L == nullptr) throw Engine::Error("cannot create a Lua state");
  // A collection step runs finalisers, and a script's finaliser may raise: from an allocation made by C++
  // code that error would unwind host frames or find no handler at all. So the collector never runs by
  // itself; Tick steps it under lua_pcall (and scripts may still collect from inside their own code).
  lua_gc(L, LUA_GCSTOP, 0);
  lua_atpanic(L, &Panic);
  m_data->L = L;
  m_data->serial = g_nextSerial++;
  m_data->token = std::make_shared<Detail::StateToken>(L, std::this_thread::get_id());
  *static_cast<StateData**>(lua_getextraspace(L)) = m_data.get();

  luaL_openlibs(L);
  lua_pushcfunction(L, &Print);
  lua_setglobal(L, "print");
  lua_getglobal(L, "collectgarbage");
  lua_pushcclosure(L, &CollectGarbage, 1);
  lua_setglobal(L, "collectgarbage");

  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  m_data->objectCacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
  HARL_LUA_CHECK_STACK(L, 0);
}

LuaState::~LuaState() {
  // References that outlive the state see the token closed; the finalisers lua_close runs still find the
  // classes they need, so the C++ side goes last.
  m_data->token->MarkClosed();
  lua_close(m_data->L);
}

lua_State* LuaState::Raw() const {
  return m_data->L;
}

void LuaState::AddModuleSearcher(ModuleSearcher searcher,
                                 std::function<std::string(const std::string&)> describeMiss) {
  lua_State* L = m_data->L;
  Detail::StackRestore restore(L, lua_gettop(L));
  auto* entry = m_data->Own<SearcherEntry>();
  entry->searcher = std::move(searcher);
  entry->describeMiss = std::move(describeMiss);
  const int added = m_data->moduleSearchers++;

  lua_getglobal(L, "package");
  lua_getfield(L, -1, "searchers");
  const int searchers = lua_gettop(L);
  // After preload (1) and the searchers added before, ahead of the file searchers: shift those up by one.
  const auto position = 2 + static_cast<lua_Integer>(added);
  for (auto i = static_cast<lua_Integer>(luaL_len(L, searchers)); i >= position; --i) {
    lua_rawgeti(L, searchers, i);
    lua_rawseti(L, searchers, i + 1);
  }
  lua_pushlightuserdata(L, entry);
  lua_pushcclosure(L, &SearchModule, 1);
  lua_rawseti(L, searchers, position);
}

LuaFunction LuaState::Load(std::string_view code, std::string_view chunkName, const LuaTable* environment) {
  lua_State* L = m_data->L;
  const int base = lua_gettop(L);
  Detail::StackRestore restore(L, base);
  const std::string name(chunkName);
  if (luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), nullptr) != LUA_OK) {
    throw LuaError(lua_tostring(L, -1), "");
  }
  if (environment != nullptr) {
    environment->Push(L);
    lua_setupvalue(L, -2, 1);  // a main chunk's only upvalue is _ENV
  }
  return Detail::RefAccess::Function(L, -1);
}

LuaTable LuaState::Globals() const {
  lua_State* L = m_data->L;
  Detail::StackRestore restore(L, lua_gettop(L));
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  return Detail::RefAccess::Table(L, -1);
}

LuaTable LuaState::NewTable() {
  lua_State* L = m_data->L;
  Detail::StackRestore restore(L, lua_gettop(L));
  lua_newtable(L);
  return Detail::RefAccess::Table(L, -1);
}

void LuaState::Tick() {
  lua_State* L = m_data->L;
  for (int ref : m_data->token->TakePending()) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  Detail::StackRestore restore(L, lua_gettop(L));
  CallProtected(L, &Detail::StepCollector, nullptr, 0);
}

std::string LuaState::Traceback() const {
  lua_State* L = m_data->L;
  Detail::StackRestore restore(L, lua_gettop(L));
  CallProtected(L, &PushTraceback, L, 1);
  return lua_tostring(L, -1);
}

}  // namespace Binding
