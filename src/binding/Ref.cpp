/*
 * Manages registry slots for C++ holders of Lua values and carries Lua errors out as C++
 * exceptions. A LuaRef pairs a slot with its state's token, and the token takes the slot back when
 * the reference is reset. Protected calls run with MessageHandler, whose table of message and
 * traceback ThrowCallError unpacks into a LuaError.
 */
#include "binding/Ref.h"

#include <cassert>
#include <string>

#include "binding/detail/Objects.h"
#include "binding/detail/Thunk.h"
#include "engine/Errors.h"

namespace Binding {

LuaRef::LuaRef(LuaRef&& other) noexcept
    : m_token(std::move(other.m_token)), m_ref(std::exchange(other.m_ref, LUA_NOREF)) {}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
  // Without this test a self-move would release the very slot it is meant to keep.
  if (this != &other) {
    Reset();
    m_token = std::move(other.m_token);
    m_ref = std::exchange(other.m_ref, LUA_NOREF);
  }
  return *this;
}

LuaRef::~LuaRef() {
  Reset();
}

void LuaRef::Reset() {
  // The slot number is cleared as it is handed over and the token dropped after, so a repeated
  // Reset, or one on a moved-from reference, releases nothing.
  if (m_token) m_token->Release(std::exchange(m_ref, LUA_NOREF));
  m_token.reset();
}

bool LuaRef::Valid() const {
  return m_token && m_ref != LUA_NOREF && m_token->Alive();
}

lua_State* LuaRef::Checked() const {
  if (!m_token || m_ref == LUA_NOREF) throw Engine::InvalidOperationError("empty Lua reference");
  // The thread is checked before Alive, since the open state is a question for the owner thread.
  if (!m_token->OnOwnerThread()) {
    throw Engine::InvalidOperationError("a Lua reference was used off the thread that owns its state");
  }
  if (!m_token->Alive()) throw Engine::InvalidOperationError("the Lua state of this reference is closed");
  return m_token->MainThread();
}

void LuaRef::Push(lua_State* L) const {
  assert((m_ref == LUA_NOREF || Detail::Data(L).token == m_token) && "a reference pushed into another state");
  if (m_ref == LUA_NOREF) {
    lua_pushnil(L);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
  }
}

namespace Detail {

LuaTable RefAccess::Table(lua_State* L, int idx) {
  lua_pushvalue(L, idx);
  return LuaTable(Data(L).token, luaL_ref(L, LUA_REGISTRYINDEX));
}

LuaFunction RefAccess::Function(lua_State* L, int idx) {
  // The address serves as the function's identity. It cannot be reused by another function while
  // the registry slot keeps this one alive.
  const void* identity = lua_topointer(L, idx);
  lua_pushvalue(L, idx);
  return LuaFunction(Data(L).token, luaL_ref(L, LUA_REGISTRYINDEX), identity);
}

int MessageHandler(lua_State* L) {
  if (lua_type(L, 1) != LUA_TSTRING) luaL_tolstring(L, 1, nullptr);  // honours __tostring
  lua_createtable(L, 2, 0);
  // A string error is still at index 1; for any other value luaL_tolstring has put its text at
  // index 2.
  lua_pushvalue(L, lua_type(L, 1) == LUA_TSTRING ? 1 : 2);
  lua_rawseti(L, -2, 1);
  // Level 1 leaves the handler itself out of the traceback.
  luaL_traceback(L, L, nullptr, 1);
  lua_rawseti(L, -2, 2);
  return 1;
}

void ThrowCallError(lua_State* L) {
  // The handler's {message, traceback}; a bare string when the handler did not run (out of memory, or an
  // error inside the handler).
  std::string message;
  std::string traceback;
  if (lua_type(L, -1) == LUA_TTABLE) {
    lua_rawgeti(L, -1, 1);
    // The text is copied because Lua's pointer is only good while the string is on the stack. A
    // message that is not a string becomes empty instead of a null pointer.
    message = std::string(lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "");
    lua_rawgeti(L, -2, 2);
    traceback = std::string(lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "");
    lua_pop(L, 2);
  } else if (lua_type(L, -1) == LUA_TSTRING) {
    message = lua_tostring(L, -1);
  } else {
    message = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
  }
  throw LuaError(std::move(message), std::move(traceback));
}

int RunCallLoop(lua_State* L) {
  // A failing call raises through this frame: nothing here has a destructor.
  auto& loop = *static_cast<CallLoop*>(lua_touserdata(L, 1));
  for (;;) {
    // The function goes below the arguments that step pushes. lua_call then consumes all of them,
    // so each round starts again with just the loop at 1 and the function at 2.
    lua_pushvalue(L, 2);
    CallArguments call = RefAccess::Arguments(L);
    bool more = false;
    const Outcome outcome = Guarded(L, [&] { more = loop.step(loop.next, call); });
    // Raised only after Guarded has returned, so the C++ frames of step are already unwound when
    // Lua jumps out.
    if (outcome != Outcome::Ok) return Raise(L, outcome);
    if (!more) return 0;
    lua_call(L, RefAccess::Count(call), 0);
  }
}

int GetTableField(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

int SetTableField(lua_State* L) {
  lua_settable(L, 1);
  return 0;
}

void ThrowWrongType(lua_State* L, int idx, const char* expected, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += expected;
  message += " expected, got ";
  message += PushTypeName(L, idx);
  lua_pop(L, 1);
  throw Engine::InvalidCastError(message);
}

}  // namespace Detail
}  // namespace Binding
