#pragma once
// Internal: what the binding keeps on the C++ side for one Lua state. Every lua_State of the state (the main
// thread and coroutines) reaches it through the state's extra space, which Lua copies into new threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "binding/detail/SmallBlocks.h"

namespace Binding::Detail {

struct ClassInfo;

// Shared by the state and every registry reference made in it, and outlives both: a reference dropped after
// the state closed, or on another thread, asks the token instead of touching the state.
class StateToken {
 public:
  StateToken(lua_State* L, std::thread::id owner) : m_L(L), m_owner(owner) {}

  lua_State* MainThread() const { return m_L; }
  bool OnOwnerThread() const { return std::this_thread::get_id() == m_owner; }
  // Only meaningful on the owner thread, the only one that closes the state.
  bool Alive() const { return m_alive; }

  // Frees a registry slot now (owner thread, state open), queues it for the next Tick (other threads, state
  // open) or forgets it (state closed).
  void Release(int ref) noexcept;
  // Owner thread: the slots queued by other threads.
  std::vector<int> TakePending();
  // Owner thread, before lua_close.
  void MarkClosed();

 private:
  lua_State* m_L;
  std::thread::id m_owner;
  bool m_alive = true;  // written by the owner thread under m_mutex
  std::mutex m_mutex;   // guards m_alive for other threads, and m_pending
  std::vector<int> m_pending;
};

// Anything the state owns on the C++ side for as long as it is open (function entries, searchers).
struct Owned {
  virtual ~Owned() = default;
};

struct StateData {
  lua_State* L = nullptr;
  std::uint64_t serial = 0;  // never reused, unlike addresses: keys the per-type lookup caches
  std::shared_ptr<StateToken> token;
  std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> classes;
  std::unordered_map<const void*, const ClassInfo*> classesByMetatable;
  // Engine objects' dynamic types resolved to the most derived registered class.
  std::unordered_map<std::type_index, const ClassInfo*> dynamicClasses;
  std::vector<std::unique_ptr<Owned>> owned;
  int objectCacheRef = LUA_NOREF;      // weak-valued table: object key -> its one userdata
  int keeperMetatableRef = LUA_NOREF;  // the metatable of every shared block's keeper; made at first use
  int moduleSearchers = 0;             // added to package.searchers so far
  // The collector: bytes the allocator handed out since the last Tick, which sizes that Tick's step, and
  // whether a script asked for it to stop (collectgarbage "stop"/"restart" only set this).
  std::size_t allocatedSinceStep = 0;
  bool collectorStoppedByScript = false;
  SmallBlocks smallBlocks;  // the memory of the state's small objects, freed after lua_close

  template <class T, class... A>
  T* Own(A&&... args) {
    auto object = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = object.get();
    owned.push_back(std::move(object));
    return raw;
  }
};

inline StateData& Data(lua_State* L) {
  return **static_cast<StateData**>(lua_getextraspace(L));
}

}  // namespace Binding::Detail
