#pragma once
// Internal: the C functions Lua calls for host functions, and the error boundary they keep.
//
// Lua is compiled as C, so its errors are longjmps. A longjmp must never cross a C++ frame with a live
// destructor or an open catch block, and a C++ exception must never cross a Lua frame. Every host function
// therefore runs in three steps:
//   1. check   self and every argument, only reading the Lua stack. A failure raises the Lua error at once:
//              nothing with a destructor exists yet.
//   2. run     convert the arguments, call the host function and make its result ready, inside Guarded
//              (noexcept; catches everything). The exception's message is pushed from within the catch
//              block under lua_pcall, so not even an allocation failure can longjmp out of the block. The
//              result is constructed in raw storage that belongs to the caller.
//   3. finish  back in the outer function, where every local is trivially destructible: raise the pushed
//              message with lua_error, or push the result and destroy it.
// Result pushes that can fail (finding a class, allocating a shared owner) are done in step 2 (Prepare), so
// that the push in step 3 cannot throw. Allocation cannot raise (see LuaState.h), and it never starts a
// collection step, whose script finalisers could raise: the collector runs only in Tick under lua_pcall and
// before step 1 (CatchUpCollector), where raising is as safe as for a bad argument.
#include <cassert>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "binding/Convert.h"
#include "binding/LuaError.h"
#include "binding/StackCheck.h"
#include "binding/detail/Objects.h"
#include "binding/detail/State.h"

namespace Binding::Detail {

// ---- the boundary ------------------------------------------------------------------------------------

enum class Outcome { Ok, HostError, ScriptError };

// Pushes text; run under lua_pcall, so a failure leaves an error value on the stack instead of unwinding.
void PushMessageProtected(lua_State* L, const char* text) noexcept;

template <class Body>
Outcome Guarded(lua_State* L, Body&& body) noexcept {
  try {
    body();
    return Outcome::Ok;
  } catch (const LuaError& error) {
    PushMessageProtected(L, error.what());
    return Outcome::ScriptError;
  } catch (const std::exception& error) {
    PushMessageProtected(L, error.what());
  } catch (...) {
    PushMessageProtected(L, "unknown C++ exception");
  }
  return Outcome::HostError;
}

// Raises the message Guarded pushed. A host error gets the caller's position, as luaL_error gives; a script
// error passing through already has its own.
int Raise(lua_State* L, Outcome outcome);

// One step of the collector, sized by what was allocated since the last one (see LuaState::Tick). Raises
// when a script's finaliser fails.
int StepCollector(lua_State* L);
// lua_pcall, then the collector stopped again: a collection step ended by a finaliser's error leaves
// Lua's own "running" flag set (lua_gc restores it only when the step returns).
int PcallAndStopCollector(lua_State* L, int arguments, int results, int handler);
// StepCollector under PcallAndStopCollector; raises its error again.
int CatchUpCollectorNow(lua_State* L);

// Scripts that allocate much within one frame let the collector catch up at their host calls: at the
// entry of a host function nothing of C++ is alive yet, so a failing finaliser raises there like a bad
// argument, as an error of that call.
inline constexpr std::size_t kCollectorCatchUpBytes = 8u << 20;
inline void CatchUpCollector(lua_State* L) {
  if (Data(L).allocatedSinceStep >= kCollectorCatchUpBytes) CatchUpCollectorNow(L);
}

// ---- entries: what one bound function is ----------------------------------------------------------------

enum class Verb : std::uint8_t { Calling, Reading, Writing };

struct FunctionEntry : Owned {
  std::string name;
  const ClassInfo* owner = nullptr;  // instance functions: the class of self at index 1
  Verb verb = Verb::Calling;
  int minArgs = 0;
  int maxArgs = 0;
  lua_CFunction thunk = nullptr;  // the C function for this entry alone, upvalue 1 = the entry
  bool (*matches)(lua_State* L, int first) = nullptr;
  int (*raiseMismatch)(lua_State* L, const FunctionEntry& entry, int first) = nullptr;
  // Checks self and the arguments, then runs; raises on any failure.
  int (*call)(lua_State* L, const FunctionEntry& entry, int first) = nullptr;
  // Runs once the caller has checked self and matches(); raises when the host function throws.
  int (*run)(lua_State* L, const FunctionEntry& entry, void* self, int first) = nullptr;
};

template <class F>
struct TypedEntry : FunctionEntry {
  explicit TypedEntry(F function) : fn(std::move(function)) {}
  F fn;
};

struct OverloadSet : Owned {
  std::string name;
  const ClassInfo* owner = nullptr;
  std::vector<const FunctionEntry*> entries;
};

// The C function of a name with several overloads (upvalue 1 = the set): the first whose arity and
// argument types match runs.
int OverloadThunk(lua_State* L);

// ---- checks -------------------------------------------------------------------------------------------

int RaiseBadSelf(lua_State* L, const ClassInfo* owner, const char* name, Verb verb);
int RaiseArgError(lua_State* L, const FunctionEntry& entry, int arg, const char* reason);
int RaiseCountError(lua_State* L, const FunctionEntry& entry, int count);

// The live object at index 1 as owner sees it (see ObjectOf), or raises.
inline void* CheckSelf(lua_State* L, const ClassInfo* owner, const char* name, Verb verb) {
  if (const Box* box = ToBox(L, 1, owner)) {
    void* object = box->kind == BoxKind::Engine ? Engine::Object::Resolve(box->id)
                   : box->cls == owner          ? box->object
                                                : ObjectOf(*box, owner);
    if (object != nullptr && !KeeperGone(*box)) return object;
  }
  RaiseBadSelf(L, owner, name, verb);
  return nullptr;
}

// ---- signatures -----------------------------------------------------------------------------------------

template <class... T>
struct TypeList {};

template <class R, class... A>
struct Signature {
  using Result = R;
  using Args = TypeList<A...>;
};

template <class F>
struct CallOperator;
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...)> : Signature<R, A...> {};
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...) const> : Signature<R, A...> {};
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...) noexcept> : Signature<R, A...> {};
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...) const noexcept> : Signature<R, A...> {};

// Function objects (lambdas) and plain functions.
template <class F>
struct FunctionTraits : CallOperator<decltype(&F::operator())> {
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...)> : Signature<R, A...> {
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : Signature<R, A...> {
  static constexpr bool kMember = false;
};
// Member functions.
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> : Signature<R, A...> {
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : Signature<R, A...> {
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : Signature<R, A...> {
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : Signature<R, A...> {
  static constexpr bool kMember = true;
};

template <class T>
concept RegisteredClass = std::is_class_v<T> && requires {
  Convert<T>::kRegisteredClass;
};

// ---- parameters and results -----------------------------------------------------------------------------

struct NotRead {};

// How one parameter is read: a reference to a host object as a pointer to the live object, any other
// parameter as its own value. Values that need no destructor (numbers, views, object pointers) are read
// while checking, once: a later argument failing leaves nothing to undo. The others are checked in step 1
// and built in step 2.
template <class P>
struct Param {
  using Bare = std::remove_cvref_t<P>;
  static constexpr bool kByPointer = std::is_lvalue_reference_v<P> && RegisteredClass<Bare>;
  using Holder = std::conditional_t<kByPointer, Bare*, Bare>;
  using C = Convert<Holder>;
  static constexpr bool kOptional = !kByPointer && requires { C::kOptional; };
  static constexpr bool kEarly =
      kByPointer || (std::is_trivially_destructible_v<Holder> && requires(lua_State * L, Holder& out) {
        { C::TryGet(L, 1, out) } -> std::same_as<bool>;
      });
  using Early = std::conditional_t<kEarly, Holder, NotRead>;

  static bool Read(lua_State* L, int idx, Early& early) {
    if constexpr (kByPointer) {
      return (early = LiveObject<Bare>(L, idx)) != nullptr;
    } else if constexpr (kEarly) {
      return C::TryGet(L, idx, early);
    } else {
      return C::Check(L, idx);
    }
  }
  static Holder Take(lua_State* L, int idx, Early& early) {
    if constexpr (kEarly) {
      return early;
    } else {
      return C::Get(L, idx);
    }
  }
  static decltype(auto) Pass(Holder& holder) {
    if constexpr (kByPointer) {
      return (*holder);
    } else if constexpr (std::is_lvalue_reference_v<P>) {
      return (holder);
    } else {
      return std::move(holder);
    }
  }
  // Pushes the reason the value at idx does not fit, and returns it.
  static const char* PushReason(lua_State* L, int idx) {
    if constexpr (requires { C::Explain(L, idx); }) {
      if (const char* reason = C::Explain(L, idx)) return lua_pushstring(L, reason);
    }
    const char* got = PushTypeName(L, idx);
    return lua_pushfstring(L, "%s expected, got %s", C::Expected(L), got);
  }
};

// How a result is kept between the call (step 2) and the push (step 3). A reference to a host object is
// pushed as a pointer (borrowed), other references as copies; host objects are prepared.
template <class R>
struct Result {
  using Bare = std::remove_cvref_t<R>;
  static constexpr bool kByPointer = std::is_lvalue_reference_v<R> && RegisteredClass<Bare>;
  using Value = std::conditional_t<kByPointer, Bare*, Bare>;
  static constexpr bool kPrepared = HasPrepare<Value>;
  using Stored = std::conditional_t<kPrepared, PreparedObject, Value>;

  template <class X>
  static Stored Store(lua_State* L, X&& value) {
    if constexpr (kByPointer) {
      return Convert<Value>::Prepare(L, &value);
    } else if constexpr (kPrepared) {
      return Convert<Value>::Prepare(L, std::forward<X>(value));
    } else {
      return Stored(std::forward<X>(value));
    }
  }
  // Returns how many values it pushed: the result on top, maybe a scratch value below it.
  static int Push(lua_State* L, Stored& stored) {
    if constexpr (kPrepared) {
      return PushPreparedResult(L, stored);
    } else {
      Convert<Value>::Push(L, stored);
      return 1;
    }
  }
};

// Raw storage for a result: trivially destructible itself, so it may live in a frame Lua longjmps out of.
template <class T>
class Slot {
 public:
  template <class... A>
  void Emplace(A&&... args) {
    ::new (static_cast<void*>(m_storage)) T(std::forward<A>(args)...);
  }
  T& Get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
  void Destroy() { std::destroy_at(&Get()); }

 private:
  alignas(T) unsigned char m_storage[sizeof(T)];
};

// ---- binders ----------------------------------------------------------------------------------------------

enum class BindKind {
  Static,     // any callable; every parameter is an argument
  Member,     // a member function of T (or of a base); self is T
  Extension,  // a callable whose first parameter is the object (T&, const T&, T*)
};

template <class List>
struct SplitFirst;
template <class H, class... R>
struct SplitFirst<TypeList<H, R...>> {
  using First = H;
  using Rest = TypeList<R...>;
};

template <class F, BindKind Kind>
struct ArgsOfImpl {
  using Type = typename FunctionTraits<F>::Args;
};
template <class F>
struct ArgsOfImpl<F, BindKind::Extension> {
  using Type = typename SplitFirst<typename FunctionTraits<F>::Args>::Rest;
};
template <class F, BindKind Kind>
using ArgsOf = typename ArgsOfImpl<F, Kind>::Type;

template <class... P>
constexpr int MinArgs() {
  constexpr bool optional[] = {Param<P>::kOptional..., false};
  int count = static_cast<int>(sizeof...(P));
  while (count > 0 && optional[count - 1]) --count;
  return count;
}

template <class T, class F, BindKind Kind, class R, class Args>
struct BinderImpl;

template <class T, class F, BindKind Kind, class R, class... P>
struct BinderImpl<T, F, Kind, R, TypeList<P...>> {
  using Entry = TypedEntry<F>;
  static constexpr bool kInstance = Kind != BindKind::Static;
  static constexpr int kMax = static_cast<int>(sizeof...(P));
  static constexpr int kMin = MinArgs<P...>();
  using Seq = std::index_sequence_for<P...>;
  // What step 1 reads; trivially destructible, so it may live where Lua errors are raised.
  using Early = std::tuple<typename Param<P>::Early...>;
  static_assert(std::is_trivially_destructible_v<Early>);

  static bool Matches(lua_State* L, int first) {
    Early early{};
    return ReadAll(L, first, early);
  }

  static int RaiseMismatch(lua_State* L, const FunctionEntry& entry, int first) {
    const int count = lua_gettop(L) - first + 1;
    if (count > kMax) return RaiseCountError(L, entry, count);
    int bad = 0;
    const char* reason = FirstBad(L, first, count, bad, Seq{});
    return RaiseArgError(L, entry, bad + 1, reason);
  }

  static int Call(lua_State* L, const FunctionEntry& entry, int first) {
    CatchUpCollector(L);
    void* self = nullptr;
    if constexpr (kInstance) self = CheckSelf(L, entry.owner, entry.name.c_str(), entry.verb);
    Early early{};
    if (!ReadAll(L, first, early)) return RaiseMismatch(L, entry, first);
    return Finish(L, entry, self, first, early);
  }

  static int Thunk(lua_State* L) {
    const auto& entry = *static_cast<const FunctionEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Call(L, entry, kInstance ? 2 : 1);
  }

  // For an overload set, which has checked self and Matches.
  static int Run(lua_State* L, const FunctionEntry& entry, void* self, int first) {
    Early early{};
    ReadAll(L, first, early);
    return Finish(L, entry, self, first, early);
  }

  // `name` is moved into the entry; the check misreads the assignment through the dependent type.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  static FunctionEntry* Create(StateData& data, std::string name, const ClassInfo* owner, Verb verb, F fn) {
    auto* entry = data.Own<Entry>(std::move(fn));
    entry->name = std::move(name);
    entry->owner = kInstance ? owner : nullptr;
    entry->verb = verb;
    entry->minArgs = kMin;
    entry->maxArgs = kMax;
    entry->thunk = &Thunk;
    entry->matches = &Matches;
    entry->raiseMismatch = &RaiseMismatch;
    entry->call = &Call;
    entry->run = &Run;
    return entry;
  }

 private:
  static bool ReadAll(lua_State* L, int first, Early& early) {
    const int count = lua_gettop(L) - first + 1;
    if (count < kMin || count > kMax) return false;
    return ReadEach(L, first, count, early, Seq{});
  }

  template <std::size_t... I>
  static bool ReadEach([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, [[maybe_unused]] int count,
                       [[maybe_unused]] Early& early, std::index_sequence<I...>) {
    return ((static_cast<int>(I) >= count ||
             Param<P>::Read(L, first + static_cast<int>(I), std::get<I>(early))) &&
            ...);
  }

  template <std::size_t... I>
  static const char* FirstBad([[maybe_unused]] lua_State* L, [[maybe_unused]] int first,
                              [[maybe_unused]] int count, [[maybe_unused]] int& bad,
                              std::index_sequence<I...>) {
    Early early{};
    const char* reason = nullptr;
    // A missing argument is checked like a nil one, so that it reads "got no value".
    ((reason == nullptr && ((static_cast<int>(I) < count || !Param<P>::kOptional) &&
                            !Param<P>::Read(L, first + static_cast<int>(I), std::get<I>(early)))
          ? (bad = static_cast<int>(I), reason = Param<P>::PushReason(L, first + static_cast<int>(I)))
          : nullptr),
     ...);
    return reason;
  }

  static int Finish(lua_State* L, const FunctionEntry& entry, void* self, int first, Early& early) {
#ifndef NDEBUG
    const int top = lua_gettop(L);
#endif
    const auto& typed = static_cast<const Entry&>(entry);
    if constexpr (std::is_void_v<R>) {
      const Outcome outcome = Guarded(L, [&] { Execute(L, typed, self, first, early, nullptr, Seq{}); });
      if (outcome != Outcome::Ok) return Raise(L, outcome);
      HARL_LUA_CHECK_STACK(L, top);
      return 0;
    } else {
      Slot<typename Result<R>::Stored> result;
      const Outcome outcome = Guarded(L, [&] { Execute(L, typed, self, first, early, &result, Seq{}); });
      if (outcome != Outcome::Ok) return Raise(L, outcome);
      // May leave scratch values below the result; Lua takes the top one.
      [[maybe_unused]] const int pushed = Result<R>::Push(L, result.Get());
      result.Destroy();
      HARL_LUA_CHECK_STACK(L, top + pushed);
      return 1;
    }
  }

  template <class Out, std::size_t... I>
  static void Execute([[maybe_unused]] lua_State* L, const Entry& entry, void* self,
                      [[maybe_unused]] int first, [[maybe_unused]] Early& early, [[maybe_unused]] Out out,
                      std::index_sequence<I...>) {
    std::tuple<typename Param<P>::Holder...> args{
        Param<P>::Take(L, first + static_cast<int>(I), std::get<I>(early))...};
    if constexpr (std::is_void_v<R>) {
      Invoke(entry, self, Param<P>::Pass(std::get<I>(args))...);
    } else {
      out->Emplace(Result<R>::Store(L, Invoke(entry, self, Param<P>::Pass(std::get<I>(args))...)));
    }
  }

  template <class... X>
  static decltype(auto) Invoke(const Entry& entry, [[maybe_unused]] void* self, X&&... args) {
    if constexpr (Kind == BindKind::Member) {
      return (TypedObject<T>(self)->*entry.fn)(std::forward<X>(args)...);
    } else if constexpr (Kind == BindKind::Extension) {
      using First = typename SplitFirst<typename FunctionTraits<F>::Args>::First;
      static_assert(std::is_convertible_v<T*, First> || std::is_convertible_v<T&, First>,
                    "a method given as a function takes the object first (T&, const T& or T*)");
      if constexpr (std::is_pointer_v<First>) {
        return entry.fn(TypedObject<T>(self), std::forward<X>(args)...);
      } else {
        return entry.fn(*TypedObject<T>(self), std::forward<X>(args)...);
      }
    } else {
      return entry.fn(std::forward<X>(args)...);
    }
  }
};

template <class T, class F, BindKind Kind>
using Binder = BinderImpl<T, F, Kind, typename FunctionTraits<F>::Result, ArgsOf<F, Kind>>;

}  // namespace Binding::Detail
