/*
 * Exercises Lua functions held and called by the host: as typed callbacks, as delegates in an
 * event's listener list, and as one function run over many argument sets. Identity is the central
 * rule, since a listener can only be removed by a delegate that compares equal to the one added.
 * The other rules cover result conversion, errors crossing between Lua and the host, and a
 * callback that outlives its state.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding/Callback.h"
#include "binding/Class.h"
#include "binding/LuaState.h"
#include "engine/Delegate.h"
#include "engine/Errors.h"
#include "engine/Event.h"

namespace {

TEST(LuaCallbackTest, CallbacksFromOneFunctionHaveOneIdentity) {
  Binding::LuaState lua;
  lua.Run("function f() end function g() end", "=test");
  // f1 and f2 are fetched separately, so their equality must come from the Lua function behind
  // them and not from a shared host object.
  const auto f1 = lua.GetGlobal<Binding::LuaAction>("f");
  const auto f2 = lua.GetGlobal<Binding::LuaAction>("f");
  const auto g = lua.GetGlobal<Binding::LuaAction>("g");
  EXPECT_EQ(f1.ToDelegate(), f2.ToDelegate());
  EXPECT_FALSE(f1.ToDelegate() == g.ToDelegate());

  // The same Lua function in another state is another listener.
  Binding::LuaState other;
  other.Run("function f() end", "=test");
  EXPECT_FALSE(f1.ToDelegate() == other.GetGlobal<Binding::LuaAction>("f").ToDelegate());

  // As multicast listeners: added twice, removed once by an equal callback.
  Engine::Event<> event;
  // The list becomes f, g, f. Each removal takes out one equal entry, so the first leaves two
  // listeners.
  event.AddListener(f1.ToDelegate());
  event.AddListener(g.ToDelegate());
  event.AddListener(f1.ToDelegate());
  event.RemoveListener(f2.ToDelegate());
  EXPECT_EQ(event.Count(), 2u);
  // The first of these removes the second f. The other finds no match and must leave g alone,
  // hence a count of 1 and not 0.
  event.RemoveListener(f2.ToDelegate());
  event.RemoveListener(f2.ToDelegate());
  EXPECT_EQ(event.Count(), 1u);
}

// Truth follows Lua and not C++: 0 counts as true, while false and a function that returns nothing
// count as false.
TEST(LuaCallbackTest, ActionReturnReadsTheResultAsATruthValue) {
  Binding::LuaState lua;
  lua.Run(R"(
    Main = {
      One = function() return 1 end, Zero = function() return 0 end, True = function() return true end,
      Nothing = function() end, False = function() return false end,
    }
  )",
          "=test");
  const auto main = lua.GetGlobal<Binding::LuaTable>("Main");
  for (const char* name : {"One", "Zero", "True"})
    EXPECT_TRUE(main.Get<Binding::LuaActionReturn>(name)()) << name;
  for (const char* name : {"Nothing", "False"})
    EXPECT_FALSE(main.Get<Binding::LuaActionReturn>(name)()) << name;
  // A missing function gives an empty callback, which refuses to be called.
  const auto missing = main.Get<Binding::LuaActionReturn>("Init");
  EXPECT_FALSE(missing);
  EXPECT_THROW(missing(), Engine::InvalidOperationError);
}

// The declared signature drives both directions: arguments are pushed as an int and a string, and
// the result is converted back. LuaFunction has no fixed signature, so Call names the result type
// at each use. A string result where an int is declared throws instead of being converted.
TEST(LuaCallbackTest, ArgumentsAndResultsAreTyped) {
  Binding::LuaState lua;
  lua.Run("function join(n, s) return s:rep(n) end function wrong() return 'x' end", "=test");
  const auto join = lua.GetGlobal<Binding::LuaCallback<std::string(int, std::string)>>("join");
  EXPECT_EQ(join(3, "ab"), "ababab");
  const std::function<std::string(int, std::string)> asFunction = join;
  EXPECT_EQ(asFunction(1, "z"), "z");
  EXPECT_EQ(lua.GetGlobal<Binding::LuaFunction>("join").Call<std::string>(2, "xy"), "xyxy");
  EXPECT_THROW(lua.GetGlobal<Binding::LuaCallback<int()>>("wrong")(), Engine::InvalidCastError);
}

// A host listener list, as the event dispatcher keeps one.
struct Dispatcher {
  void Add(Engine::Delegate<void(int)> listener) { listeners.AddListener(std::move(listener)); }
  // Removal is by equality, so a delegate freshly made from the same Lua function finds the stored
  // one.
  void Remove(Engine::Delegate<void(int)> listener) { listeners.RemoveListener(listener); }
  static int Twice(const std::function<int(int)>& f) { return f(f(1)); }
  Engine::Event<int> listeners;
};

TEST(LuaCallbackTest, LuaFunctionsPassedToTheHostAreListenersWithIdentity) {
  Binding::LuaState lua;
  // Declared after lua, so it is destroyed first and its listeners are released while the state is
  // still open.
  Dispatcher dispatcher;
  Binding::Class<Dispatcher>(lua, "Dispatcher")
      .Method("Add", &Dispatcher::Add)
      .Method("Remove", &Dispatcher::Remove);
  lua.SetGlobal("dispatcher", &dispatcher);
  lua.Run(R"(
    total = 0
    local function onValue(v) total = total + v end
    dispatcher:Add(onValue)
    dispatcher:Add(function(v) total = total + 100 * v end)
    dispatcher:Add(onValue)
    dispatcher:Remove(onValue)
  )",
          "=test");
  // One onValue and the anonymous function remain, giving 2 + 100 * 2 = 202. Had the removal found
  // nothing, the total would be 204.
  dispatcher.listeners.Invoke(2);
  EXPECT_EQ(lua.GetGlobal<int>("total"), 202);
}

TEST(LuaCallbackTest, CallbacksRefuseToRunAfterTheStateClosed) {
  // Declared outside the inner scope so that it outlives the state. The call inside that scope
  // shows it worked before the state closed.
  Binding::LuaAction action;
  {
    Binding::LuaState lua;
    lua.Run("function f() end", "=test");
    action = lua.GetGlobal<Binding::LuaAction>("f");
    action();
  }
  EXPECT_THROW(action(), Engine::InvalidOperationError);
}

// One protected run of many calls: each set of arguments in order, `next` seeing what the calls before did;
// the first error ends the run, as a LuaError with its traceback, and what ran stays done.
TEST(LuaFunctionTest, CallEachRunsEveryArgumentSetUntilTheFirstError) {
  Binding::LuaState lua;
  lua.Run(R"(
    seen = {}
    function record(key, text)
      if key == 3 then error('no ' .. key) end
      seen[#seen + 1] = key .. text
    end
  )",
          "=test");
  const auto record = lua.GetGlobal<Binding::LuaFunction>("record");
  // Compared at the end to show that neither a finished run nor one cut short by an error leaves
  // values on the Lua stack.
  const int top = lua_gettop(lua.Raw());
  std::vector<int> countsSeen;
  int key = 0;
  const auto upTo = [&](int last) {
    // `last` is captured by value because the returned lambda outlives upTo's parameter; key and
    // countsSeen are shared by reference across runs. Returning false ends the run without another
    // call.
    return [&, last](Binding::CallArguments& call) {
      // Runs another chunk in the same state while CallEach is in progress, so `next` may use the
      // state between calls.
      countsSeen.push_back(lua.Run<int>("return #seen", "=count"));
      if (key == last) return false;
      ++key;
      call(key, std::string(key, '!'));
      return true;
    };
  };
  record.CallEach(upTo(2));
  // `next` is asked three times for two calls: it sees 0, 1 and then 2 finished records, and the
  // third time key equals 2 and it stops.
  EXPECT_EQ(countsSeen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(lua.Run<std::string>("return table.concat(seen, ',')", "=seen"), "1!,2!!");

  const auto errorOf = [&](const auto& next) {
    try {
      record.CallEach(next);
    } catch (const Binding::LuaError& error) {
      return error;
    }
    ADD_FAILURE() << "no error";
    // Reached only when nothing was thrown; the empty error lets the remaining checks run after
    // the failure is recorded.
    return Binding::LuaError("", "");
  };
  const Binding::LuaError scriptError = errorOf(upTo(5));
  EXPECT_EQ(scriptError.Message(), "test:4: no 3");
  EXPECT_NE(scriptError.Traceback().find("in function 'record'"), std::string::npos)
      << scriptError.Traceback();
  // `next` was not asked again after the failure, and the two records from the earlier run are
  // untouched.
  EXPECT_EQ(key, 3);
  EXPECT_EQ(lua.Run<std::string>("return table.concat(seen, ',')", "=seen"), "1!,2!!");
  // A host error in `next` ends the run the same way.
  EXPECT_EQ(
      errorOf([](Binding::CallArguments&) -> bool { throw Engine::ArgumentError("no more keys"); }).Message(),
      "no more keys");
  EXPECT_EQ(lua_gettop(lua.Raw()), top);
}

}  // namespace
