/*
 * Creates the block's keeper at the first push and reuses its registry slot afterwards, until the
 * destructor hands the slot back through the token.
 */
#include "binding/SharedBlock.h"

#include "engine/Errors.h"

namespace Binding {

SharedBlock::~SharedBlock() {
  if (m_token) m_token->Release(m_ref);
}

int SharedBlock::KeeperRef(lua_State* L) const {
  const Detail::StateData& data = Detail::Data(L);
  if (m_ref != LUA_NOREF) {
    if (data.token != m_token)
      throw Engine::InvalidOperationError("a shared block is pushed into one Lua state only");
    return m_ref;
  }
  Detail::PushKeeper(L, m_owner);
  m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // The token is stored only once a slot exists, so the destructor of a block never pushed
  // releases nothing.
  m_token = data.token;
  return m_ref;
}

}  // namespace Binding
