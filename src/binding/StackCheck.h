#pragma once
// Debug builds: checks that a binding function leaves the Lua stack exactly as it promises (its arguments
// plus its results). A plain check rather than a guard object, because the functions it sits in may raise
// Lua errors, and a longjmp must not skip a destructor.
#include <cassert>

#include <lua.hpp>

#ifdef NDEBUG
#define HARL_LUA_CHECK_STACK(L, expectedTop) ((void)0)
#else
#define HARL_LUA_CHECK_STACK(L, expectedTop) assert(lua_gettop(L) == (expectedTop) && "Lua stack unbalanced")
#endif
