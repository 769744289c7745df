#pragma once
// Host objects that live in one block the host shares with the scripts, such as the buffers over the frames
// one drain received:
//
//   Binding::SharedBlock block(frames);            // frames: a shared_ptr to what holds the buffers
//   onSocket.Call(key, block.Share(&frames->buffers[i]));
//
// Each shared object reaches Lua as an object of its registered class: methods, properties, T*, and
// std::shared_ptr<T>, which then shares the block. Every such object keeps the whole block alive for as
// long as a script holds it, through the block's one finalised userdata (its keeper): the objects are
// small userdata without a finaliser, where an object pushed as std::shared_ptr has one of its own.
// The objects must stay where they are while the block lives.
// Threads: push on the state's thread; a SharedBlock may be dropped on any thread, at any time.
#include <memory>
#include <type_traits>

#include <lua.hpp>

#include "binding/Convert.h"
#include "binding/detail/Objects.h"
#include "binding/detail/State.h"

namespace Binding {

class SharedBlock;

template <class T>
struct BlockObject {
  const SharedBlock* block;
  T* object;
};

class SharedBlock {
 public:
  explicit SharedBlock(std::shared_ptr<void> owner) : m_owner(std::move(owner)) {}
  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // `object` lives in the block; null pushes nil.
  template <class T>
  BlockObject<T> Share(T* object) const {
    static_assert(!std::is_base_of_v<Engine::Object, T>, "engine objects are owned by the engine");
    return {this, object};
  }

  // Internal: the registry slot of the block's keeper in L's state, made at the first push. A block is
  // pushed into one state only.
  int KeeperRef(lua_State* L) const;

 private:
  std::shared_ptr<void> m_owner;
  mutable std::shared_ptr<Detail::StateToken> m_token;
  mutable int m_ref = LUA_NOREF;
};

template <class T>
struct Convert<BlockObject<T>> {
  using Bare = std::remove_const_t<T>;
  static Detail::PreparedObject Prepare(lua_State* L, const BlockObject<T>& value) {
    if (value.object == nullptr) return {};
    const Detail::ClassInfo* cls = Detail::ClassOf<Bare>(L);
    if (cls == nullptr) Detail::ThrowUnregistered(typeid(Bare));
    return Detail::PrepareKept(L, cls, const_cast<Bare*>(value.object), value.block->KeeperRef(L));
  }
  static void Push(lua_State* L, const BlockObject<T>& value) {
    Detail::PreparedObject prepared = Prepare(L, value);
    Detail::PushPrepared(L, prepared);
  }
  static const char* Expected(lua_State* L) { return Detail::ClassName<T>(L); }
};

}  // namespace Binding
