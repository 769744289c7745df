/*
 * Exercises the dispatcher with small named listeners, comparing who was called, and in what
 * order, with the registrations left behind. A test makes listeners, adds them under a key and
 * dispatches that key; the call log is cleared before each such dispatch and returned after it. A
 * listener's action runs inside the dispatch, which is how the tests change the list while it is
 * being walked. Registrations hold raw addresses of listeners, so the fixture keeps the listeners
 * alive at fixed addresses for the whole test.
 */
#include "core/EventDispatcher.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CoreTestSupport.h"
#include "core/NetEventCenter.h"

namespace HarlGame::Core {
namespace {

using Callback = Engine::Delegate<void()>;

// Exposes the dispatcher's bookkeeping to the tests.
class Dispatcher : public EventDispatcher<std::string> {
 public:
  // The owner pointer is cast back to a string, so a non-null owner must point at a live
  // std::string; a null one prints as "?". An owner "a" whose entry is marked reads "a(deleted)".
  // An unknown key gives the same empty list as a key without entries, and HasKey tells the two
  // apart.
  std::vector<std::string> Entries(const std::string& key) const {
    std::vector<std::string> names;
    auto found = m_dictAllEventListener.find(key);
    if (found == m_dictAllEventListener.end()) return names;
    for (const auto& entry : found->second) {
      const auto* owner = static_cast<const std::string*>(entry.owner);
      names.push_back((owner ? *owner : "?") + (entry.deleted ? "(deleted)" : ""));
    }
    return names;
  }
  bool HasKey(const std::string& key) const { return m_dictAllEventListener.contains(key); }
  // Keys whose dispatch has begun but not completed. A key stays here when a listener throws out
  // of its dispatch.
  const std::vector<std::string>& Processing() const { return m_processEevent; }
  // Must be empty again once a dispatch that deferred a removal has completed.
  const std::vector<std::string>& DelayDelete() const { return m_delayDeleteEvent; }
};

// A listener object: its delegate is (this, &Listener::OnEvent), so two delegates made from one listener are
// the same listener. It registers itself as its owner, and the owner pointer names it in Entries().
struct Listener {
  std::string name;
  // Must be set before the listener is called, because OnEvent dereferences it without a check;
  // Make does this.
  std::vector<std::string>* calls = nullptr;
  std::function<void()> action;

  // The name is recorded before the action runs, so a listener whose action throws still shows up
  // in the log.
  void OnEvent() {
    calls->push_back(name);
    // A copy, so that an action may replace itself.
    if (auto run = action) run();
  }
  Callback Delegate() { return Callback::Bind(this, &Listener::OnEvent); }
  // The address of the name rather than of the listener itself, because Entries reads the owner as
  // a string.
  const void* Owner() const { return &name; }
};

class EventDispatcherTest : public Testing::LoggerTest {
 protected:
  // Each listener has its own heap allocation, so the returned reference, and the addresses held
  // by delegates and owners, stay valid when the vector grows.
  Listener& Make(const std::string& name) {
    m_listeners.push_back(std::make_unique<Listener>());
    m_listeners.back()->name = name;
    m_listeners.back()->calls = &m_calls;
    return *m_listeners.back();
  }
  void Add(Listener& listener, const std::string& key = "evt") {
    m_dispatcher.AddEventListener(key, listener.Delegate(), listener.Owner());
  }
  // If a listener throws, nothing is returned, but m_calls still holds the calls made up to that
  // point and can be read directly.
  std::vector<std::string> Dispatch(const std::string& key = "evt") {
    m_calls.clear();
    m_dispatcher.DispatchEvent(key);
    return m_calls;
  }
  std::vector<std::string> Bodies() const {
    std::vector<std::string> bodies;
    for (const auto& line : m_capture->Lines()) bodies.push_back(Testing::LineBody(line.text));
    return bodies;
  }

  Dispatcher m_dispatcher;
  std::vector<std::string> m_calls;
  std::vector<std::unique_ptr<Listener>> m_listeners;
};

using Names = std::vector<std::string>;

// Removal inside a dispatch only marks the entry, so b keeps its position and is still reached.
// The marked entry is erased when the dispatch completes, which also empties both bookkeeping
// lists.
TEST_F(EventDispatcherTest, ListenerRemovingItselfIsDroppedWhenTheDispatchEnds) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  a.action = [&] {
    m_dispatcher.RemoveEventListener("evt", a.Delegate());
    EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"a(deleted)", "b"}));
  };
  Add(a);
  Add(b);
  EXPECT_EQ(Dispatch(), (Names{"a", "b"}));
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"b"}));
  EXPECT_TRUE(m_dispatcher.Processing().empty());
  EXPECT_TRUE(m_dispatcher.DelayDelete().empty());
  EXPECT_EQ(Dispatch(), (Names{"b"}));
}

// The deletion mark does not stop a call in the running dispatch. The action is cleared before the
// second dispatch so that it shows the effect of the first removal alone.
TEST_F(EventDispatcherTest, ListenerRemovedByAnEarlierOneIsStillCalledInThatDispatch) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  a.action = [&] { m_dispatcher.RemoveEventListener("evt", b.Delegate()); };
  Add(a);
  Add(b);
  EXPECT_EQ(Dispatch(), (Names{"a", "b"}));
  a.action = nullptr;
  EXPECT_EQ(Dispatch(), (Names{"a"}));
}

// The add finds b's entry still present but marked, and takes the mark off instead of appending a
// new entry. That is why b keeps its place between a and c, and why the repeat gives a warning
// rather than a fatal error.
TEST_F(EventDispatcherTest, RemoveThenAddInsideADispatchKeepsOneEntryInItsPlace) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  Listener& c = Make("c");
  a.action = [&] {
    m_dispatcher.RemoveEventListener("evt", b.Delegate());
    m_dispatcher.AddEventListener("evt", b.Delegate(), a.Owner());
  };
  Add(a);
  Add(b);
  Add(c);
  EXPECT_EQ(Dispatch(), (Names{"a", "b", "c"}));
  // The entry keeps its first owner.
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"a", "b", "c"}));
  EXPECT_EQ(Bodies(), (Names{"AddEvent hashId deleted, repeat add: evt"}));
  EXPECT_EQ(m_capture->Lines()[0].level, LogLevel::WARNING);
}

// A dispatch does not go on to entries appended while it runs. The action clears itself first,
// because adding the late listener again in the second dispatch would be a fatal repeat.
TEST_F(EventDispatcherTest, ListenerAddedDuringADispatchIsFirstCalledByTheNext) {
  Listener& a = Make("a");
  Listener& late = Make("late");
  a.action = [&] {
    a.action = nullptr;
    Add(late);
  };
  Add(a);
  EXPECT_EQ(Dispatch(), (Names{"a"}));
  EXPECT_EQ(Dispatch(), (Names{"a", "late"}));
}

TEST_F(EventDispatcherTest, AddingTheSameListenerTwiceUnderOneKeyIsFatal) {
  Listener& a = Make("a");
  Add(a);
  try {
    Add(a);
    FAIL() << "a repeated listener was accepted";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "AddEvent hashId repeated: evt");
  }
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"a"}));

  // This level leaves FATAL out, so the repeat is refused without a throw and the list still holds
  // one entry.
  Logger::SetLevel(15);
  Add(a);
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"a"}));

  // Repeats are judged per key, so the same delegate is accepted under another one.
  Add(a, "other");
  EXPECT_EQ(m_dispatcher.Entries("other"), (Names{"a"}));
}

// Outside a dispatch entries are erased at once, and order is not kept. From a, b, c, d with a and
// c owned by x, d fills the slot of a and c is dropped, which leaves d, b. A key whose last entry
// goes this way stays in the map with an empty list.
TEST_F(EventDispatcherTest, RemovalByOwnerMovesTheLastEntryIntoTheGap) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  Listener& c = Make("c");
  Listener& d = Make("d");
  const std::string owner = "x";
  for (Listener* listener : {&a, &b, &c, &d}) {
    const bool owned = listener == &a || listener == &c;
    m_dispatcher.AddEventListener("evt", listener->Delegate(), owned ? &owner : listener->Owner());
  }
  m_dispatcher.AddEventListener("other", a.Delegate(), &owner);
  m_dispatcher.RemoveAllListenerByOwner(&owner);
  EXPECT_EQ(Dispatch(), (Names{"d", "b"}));
  EXPECT_TRUE(m_dispatcher.Entries("other").empty());
  EXPECT_TRUE(m_dispatcher.HasKey("other"));
}

// One call covers both registrations of b, since they share an owner. Under the key being
// dispatched b is still called and goes only at the end.
TEST_F(EventDispatcherTest, RemovalByOwnerDuringADispatchIsDeferred) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  Listener& c = Make("c");
  a.action = [&] { m_dispatcher.RemoveAllListenerByOwner(b.Owner()); };
  Add(a);
  Add(b);
  Add(c);
  Add(b, "other");
  EXPECT_EQ(Dispatch(), (Names{"a", "b", "c"}));
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"a", "c"}));
  EXPECT_TRUE(m_dispatcher.Entries("other").empty());
}

// Listeners with different parameter lists can share a key, and the mismatch is noticed only when
// the dispatch reaches the entry. So a has already run when the error is thrown, and c has not.
TEST_F(EventDispatcherTest, ShapeMismatchIsFatalOrSkippedWhenFatalIsOff) {
  std::vector<std::string> calls;
  Listener& a = Make("a");
  Add(a);
  m_dispatcher.AddEventListener<int>("evt", Engine::Delegate<void(int)>::Unique(
                                                [&](int v) { calls.push_back("int " + std::to_string(v)); }));
  Listener& c = Make("c");
  Add(c);

  try {
    Dispatch();
    FAIL() << "the int listener was accepted by a dispatch without arguments";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "Invalid event data type: evt");
  }
  EXPECT_EQ(m_calls, (Names{"a"}));

  // With FATAL off a mismatched entry is passed over and the walk continues to c.
  Logger::SetLevel(15);
  EXPECT_EQ(Dispatch(), (Names{"a", "c"}));
  m_dispatcher.DispatchEvent<int>("evt", 4);
  EXPECT_EQ(calls, (Names{"int 4"}));
  // No conversion is tried: a long argument does not reach a listener that takes an int.
  m_dispatcher.DispatchEvent<long>("evt", 5);
  EXPECT_EQ(calls, (Names{"int 4"}));
}

// The exception leaves the key listed as being processed. A later removal from outside therefore
// only marks b, which is called once more and is erased when that next dispatch completes.
TEST_F(EventDispatcherTest, AfterAListenerErrorRemovalsStayDeferredUntilADispatchCompletes) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  bool fail = true;
  a.action = [&] {
    if (fail) throw std::runtime_error("listener failed");
  };
  Add(a);
  Add(b);
  EXPECT_THROW(Dispatch(), std::runtime_error);
  EXPECT_EQ(m_calls, (Names{"a"}));
  EXPECT_EQ(m_dispatcher.Processing(), (Names{"evt"}));

  m_dispatcher.RemoveEventListener("evt", b.Delegate());
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"a", "b(deleted)"}));
  fail = false;
  EXPECT_EQ(Dispatch(), (Names{"a", "b"}));
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"a"}));
}

// Covers listeners with no argument up to four. The double is printed as 0.500000 and cut to its
// first three characters, and 1, 2 and 3 arrive as the sum 6. Key 99 has no listener and adds
// nothing to the text.
TEST_F(EventDispatcherTest, EveryShapeReceivesItsArguments) {
  std::string got;
  EventDispatcher<std::int32_t> dispatcher;
  dispatcher.AddEventListener(1, Callback::Unique([&] { got += "0;"; }));
  dispatcher.AddEventListener<std::string>(
      2, Engine::Delegate<void(std::string)>::Unique([&](std::string t) { got += t + ";"; }));
  dispatcher.AddEventListener<int, double>(
      3, Engine::Delegate<void(int, double)>::Unique([&](int t, double u) {
        got += std::to_string(t) + "," + std::to_string(u).substr(0, 3) + ";";
      }));
  dispatcher.AddEventListener<int, int, int>(
      4, Engine::Delegate<void(int, int, int)>::Unique(
             [&](int t, int u, int v) { got += std::to_string(t + u + v) + ";"; }));
  dispatcher.AddEventListener<char, char, char, char>(
      5, Engine::Delegate<void(char, char, char, char)>::Unique([&](char t, char u, char v, char s) {
        got += std::string{t, u, v, s} + ";";
      }));

  dispatcher.DispatchEvent(1);
  // The type is spelled out because a literal would not be deduced as std::string and would not
  // match the listener.
  dispatcher.DispatchEvent<std::string>(2, "one");
  dispatcher.DispatchEvent(3, 2, 0.5);
  dispatcher.DispatchEvent(4, 1, 2, 3);
  dispatcher.DispatchEvent(5, 'a', 'b', 'c', 'd');
  dispatcher.DispatchEvent(99);
  EXPECT_EQ(got, "0;one;2,0.5;6;abcd;");
}

// Neither removal creates a key or logs a line, and dispatching an unknown key leaves nothing
// listed as being processed.
TEST_F(EventDispatcherTest, RemovingUnknownListenersDoesNothing) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  Add(a);
  m_dispatcher.RemoveEventListener("evt", b.Delegate());
  m_dispatcher.RemoveEventListener("nokey", a.Delegate());
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"a"}));
  EXPECT_FALSE(m_dispatcher.HasKey("nokey"));
  EXPECT_TRUE(Dispatch("nokey").empty());
  EXPECT_TRUE(m_dispatcher.Processing().empty());
  EXPECT_TRUE(m_capture->Lines().empty());
}

// Destroying all listeners empties the list under the running dispatch but keeps its key. The walk
// has to notice the shorter list after a returns; otherwise it would read entries b and c that are
// gone.
TEST_F(EventDispatcherTest, ListShrinkingUnderADispatchEndsItSafely) {
  Listener& a = Make("a");
  Listener& b = Make("b");
  Listener& c = Make("c");
  a.action = [&] { m_dispatcher.DestroyAllEventListener(); };
  Add(a);
  Add(b);
  Add(c);
  EXPECT_EQ(Dispatch(), (Names{"a"}));
  EXPECT_TRUE(m_dispatcher.HasKey("evt"));
  EXPECT_TRUE(m_dispatcher.Entries("evt").empty());
  EXPECT_TRUE(m_dispatcher.Processing().empty());

  // A nested dispatch of the same key drops the entry that the outer one marked.
  a.action = [&] {
    // Cleared before the nested dispatch, which calls a again and would otherwise recurse without
    // end.
    a.action = nullptr;
    m_dispatcher.RemoveEventListener("evt", b.Delegate());
    m_dispatcher.RemoveEventListener("evt", a.Delegate());
    m_dispatcher.DispatchEvent("evt");
  };
  Add(a);
  Add(b);
  Add(c);
  // The outer walk calls a, then the nested one calls a, b and c, marks included. When the nested
  // dispatch ends it erases a and b, so the outer walk resumes at index 1 of a list holding only c
  // and stops.
  EXPECT_EQ(Dispatch(), (Names{"a", "a", "b", "c"}));
  EXPECT_EQ(m_dispatcher.Entries("evt"), (Names{"c"}));
}

// The instance outlives the test and the listener refers to a local variable, so the removal is
// also needed as cleanup. The total stays 7 instead of 14 because the second dispatch finds no
// listener.
TEST(NetEventCenter, IsOneGlobalIntKeyedDispatcher) {
  int total = 0;
  auto listener = Engine::Delegate<void(int)>::Unique([&](int v) { total += v; });
  NetEventCenter& center = NetEventCenter::instance();
  EXPECT_EQ(&center, &NetEventCenter::instance());
  center.AddEventListener<int>(101, listener);
  center.DispatchEvent(101, 7);
  center.RemoveEventListener<int>(101, listener);
  center.DispatchEvent(101, 7);
  EXPECT_EQ(total, 7);
}

}  // namespace
}  // namespace HarlGame::Core
