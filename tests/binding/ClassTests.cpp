/*
 * Binds a small family of host classes to Lua and checks each kind of member from scripts, along
 * with the exact error texts and the lifetime of objects shared by both sides. The fixture
 * registers the classes in a fresh state for each test, bases before derived classes. Most tests
 * then run Lua chunks whose asserts raise errors, and read the outcome back in C++. Buffer counts
 * its live instances, and weak pointers watch shared blocks, so the tests can tell when an object
 * is really released.
 */
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BindingTestSupport.h"
#include "binding/Class.h"
#include "binding/SharedBlock.h"
#include "engine/Event.h"

namespace {

using BindingTest::ErrorOf;

// The main bound class, with overloads, a checked property, a public field, statics and an event.
// Every constructor adds to s_live and the destructor subtracts, so the count is exact only while
// each new constructor does the same.
class Buffer {
 public:
  Buffer() { ++s_live; }
  explicit Buffer(std::string_view bytes) : m_bytes(bytes) { ++s_live; }
  // Copies tag, bytes and position but not the listeners of onChanged, so a copy starts with an
  // empty event. It is written out because a defaulted one would not count the new object.
  Buffer(const Buffer& other) : m_tag(other.m_tag), m_bytes(other.m_bytes), m_position(other.m_position) {
    ++s_live;
  }
  // Assignment creates no object, so the live count needs no change and the default will do.
  Buffer& operator=(const Buffer&) = default;
  ~Buffer() { --s_live; }

  void Write(int value) { m_bytes.push_back(static_cast<char>(value)); }
  void Write(std::string_view bytes) { m_bytes.append(bytes); }
  void Write(int value, int count) {
    // Appends `count` copies of one byte: Write(69, 3) adds "EEE".
    m_bytes.append(static_cast<std::size_t>(count), static_cast<char>(value));
  }
  std::string ToArray() const { return m_bytes; }
  int GetPosition() const { return m_position; }
  // A position equal to the length is allowed, as the end of the data. The check comes before the
  // store, so a refused value changes nothing and tells no listener; listeners run after the store
  // and already read the new position.
  void SetPosition(int position) {
    if (position < 0 || position > Length()) throw Engine::OutOfRangeError("position outside the buffer");
    m_position = position;
    onChanged.Invoke(position);
  }
  int Length() const { return static_cast<int>(m_bytes.size()); }
  // Returns by value, so a script receives a new object that Lua has to own.
  static Buffer Concat(const Buffer& a, const Buffer& b) { return Buffer(a.m_bytes + b.m_bytes); }

  std::string m_tag;
  Engine::Event<int> onChanged;
  static inline int s_count = 0;
  static inline int s_live = 0;

 private:
  std::string m_bytes;
  int m_position = 0;
};

class Packet : public Buffer {
 public:
  int Kind() const { return 7; }
};

// Buffer is not the first base: reaching it moves the pointer.
struct Labelled {
  virtual ~Labelled() = default;
  std::string label = "labelled";
};
// Labelled comes first, so the Buffer part does not start at the address of the Message. A cast
// that ignored this would read the label as buffer data.
class Message : public Labelled, public Packet {};

// One instance that the host owns; scripts only borrow it through Settings.instance.
struct Settings {
  static Settings& Instance() {
    static Settings settings;
    return settings;
  }
  int volume = 3;
};

enum class Channel { Plain = 1, Warning = 2, Error = 4 };

int Add(int a, int b) {
  return a + b;
}
// Global, so it outlives each test's Lua state and can still hold listeners from it; TearDown
// empties it.
Engine::Event<std::string> g_announced;

class ClassTest : public BindingTest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The static outlives a test, and one of the member cases leaves it at 9.
    Buffer::s_count = 0;
    // &Buffer::Write names three functions, so Select has to pick one by signature for each
    // registration. Repeating the name "Write" adds an overload and does not replace the earlier
    // one.
    Binding::Class<Buffer>(lua, "HarlGame.Network.Buffer")
        .Constructor<>()
        .Constructor<std::string_view>()
        .Method("Write", Binding::Select<void(int)>(&Buffer::Write))
        .Method("Write", Binding::Select<void(std::string_view)>(&Buffer::Write))
        .Method("Write", Binding::Select<void(int, int)>(&Buffer::Write))
        .Method("ToArray", &Buffer::ToArray)
        .Method("Peek",
                [](const Buffer& self, std::optional<int> at) { return self.ToArray().at(at.value_or(0)); })
        .StaticMethod("Concat", &Buffer::Concat)
        .StaticMethod("Add", &Add)
        .StaticMethod("Scale", [](double x, float factor, bool negate) { return (negate ? -x : x) * factor; })
        .StaticMethod("Louder",
                      [](Channel c) { return c == Channel::Plain ? Channel::Warning : Channel::Error; })
        .Method("WriteBytes",
                [](Buffer& self, std::span<const std::uint8_t> bytes) {
                  // Write takes characters, so the bytes are only viewed as such; pointer and size
                  // go together, which lets zero bytes through.
                  self.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                })
        .Method("ToBytes",
                [](const Buffer& self) {
                  const std::string bytes = self.ToArray();
                  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
                })
        .Property("Position", &Buffer::GetPosition, &Buffer::SetPosition)
        .Property("Length", &Buffer::Length)
        .Field("m_tag", &Buffer::m_tag)
        .StaticField("count", &Buffer::s_count)
        .Event("onChanged", &Buffer::onChanged)
        .StaticEvent("announced", &g_announced);
    // Base copies the members of Buffer in, so Buffer has to be registered with all of them first,
    // and Base comes before Packet's own members. Message follows Packet for the same reason.
    Binding::Class<Packet>(lua, "HarlGame.Network.Packet")
        .Base<Buffer>()
        .Constructor<>()
        .Method("Kind", &Packet::Kind);
    Binding::Class<Message>(lua, "HarlGame.Network.Message")
        .Base<Packet>()
        .Constructor<>()
        .Field("label", &Message::label);
    Binding::Class<Settings>(lua, "HarlGame.Settings")
        .Singleton(&Settings::Instance)
        .Field("volume", &Settings::volume);
    Binding::Enum<Channel>(lua, "HarlGame.Channel")
        .Value("Plain", Channel::Plain)
        .Value("Warning", Channel::Warning)
        .Value("Error", Channel::Error);
  }

  void TearDown() override {
    // The listeners belong to a state that closes after this test. Left in place, the next Invoke
    // would call into a closed state.
    g_announced.RemoveAllListeners();
    EngineTest::TearDown();
  }

  Binding::LuaState lua;
};

// The cases share one state, so the chunks keep their objects in locals. A failed Lua assert
// arrives here as an exception.
TEST_F(ClassTest, EveryMemberKindIsReachableByItsLuaSyntax) {
  struct Case {
    const char* what;
    const char* code;
  };
  // Some results worth tracing: Scale gives -3 * 0.5 = -1.5, and Peek without an argument reads
  // index 0, 'A' or 65. In the coroutine case the first f() stops after making the buffer 'c', and
  // the second writes byte 100, 'd', and yields 'cd'.
  const Case cases[] = {
      {"constructor and instance method",
       "local b = HarlGame.Network.Buffer.New(); b:Write(65); assert(b:ToArray() == 'A')"},
      {"constructor overload", "assert(HarlGame.Network.Buffer.New('xyz'):ToArray() == 'xyz')"},
      {"callable taking self, optional argument",
       "local b = HarlGame.Network.Buffer.New('AB'); assert(b:Peek() == 65 and b:Peek(1) == 66)"},
      {"static method", "assert(HarlGame.Network.Buffer.Add(2, 3) == 5)"},
      {"numbers and booleans", "assert(HarlGame.Network.Buffer.Scale(3, 0.5, true) == -1.5)"},
      {"enumerations as arguments and results",
       "assert(HarlGame.Network.Buffer.Louder(HarlGame.Channel.Plain) == HarlGame.Channel.Warning)"},
      {"byte arrays both ways",
       "local b = HarlGame.Network.Buffer.New(); b:WriteBytes('\\0\\255x'); assert(b:ToBytes() == "
       "'\\0\\255x')"},
      {"borrowed and owned objects compare by the object",
       "local S = HarlGame.Settings; local B = HarlGame.Network.Buffer;"
       "assert(S.instance == S.instance and B.New() ~= B.New())"},
      {"static method returning a new object",
       "local B = HarlGame.Network.Buffer; assert(B.Concat(B.New('ab'), B.New('cd')):ToArray() == 'abcd')"},
      {"property read and write",
       "local b = HarlGame.Network.Buffer.New('abc'); b.Position = 2; assert(b.Position == 2)"},
      {"read-only property", "assert(HarlGame.Network.Buffer.New('abcd').Length == 4)"},
      {"field read and write",
       "local b = HarlGame.Network.Buffer.New(); b.m_tag = 'x'; assert(b.m_tag == 'x')"},
      {"static field", "HarlGame.Network.Buffer.count = 9; assert(HarlGame.Network.Buffer.count == 9)"},
      {"singleton", "HarlGame.Settings.instance.volume = 5; assert(HarlGame.Settings.instance.volume == 5)"},
      {"enumeration", "assert(HarlGame.Channel.Warning == 2 and HarlGame.Channel.Error == 4)"},
      {"unknown member reads nil", "assert(HarlGame.Network.Buffer.New().Nothing == nil)"},
      {"from a coroutine",
       "local f = coroutine.wrap(function() local b = HarlGame.Network.Buffer.New('c'); coroutine.yield(b); "
       "b:Write(100) coroutine.yield(b:ToArray()) end) f(); assert(f() == 'cd')"},
      {"binary-safe strings both ways",
       "local b = HarlGame.Network.Buffer.New('a\\0b'); b:Write(0); assert(b:ToArray() == 'a\\0b\\0' and "
       "b.Length == 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NO_THROW(lua.Run(c.code, "=case")) << c.code;
  }
  // Read from C++ to show that the scripts wrote to the host's own variables and not to a copy
  // kept in Lua.
  EXPECT_EQ(Buffer::s_count, 9);
  EXPECT_EQ(Settings::Instance().volume, 5);
}

TEST_F(ClassTest, OverloadsArePickedByArgumentCountAndType) {
  // Byte 66 is 'B', then 'cd' is appended as text, then byte 69 three times, which gives "BcdEEE".
  EXPECT_EQ(lua.Run<std::string>(
                "local b = HarlGame.Network.Buffer.New(); b:Write(66); b:Write('cd'); b:Write(69, 3);"
                "return b:ToArray()",
                "=test"),
            "BcdEEE");
  // No overload takes a boolean; every overload takes one or two arguments.
  EXPECT_EQ(ErrorOf(lua, "HarlGame.Network.Buffer.New():Write(true)"),
            "test:1: no overload of 'Write' takes (boolean)");
  // Only one overload takes two arguments, so its message names the argument.
  EXPECT_EQ(ErrorOf(lua, "HarlGame.Network.Buffer.New():Write(1, 'x')"),
            "test:1: bad argument #2 to 'Write' (number expected, got string)");
}

// Tests the full message text, including the chunk name and line. Arguments are strict: the string
// '1' is not turned into a number, 1.5 is not cut to 1, and a missing argument is told apart from
// an explicit nil. Counts leave out self, so Peek(1, 2) reports 2. A call with a dot, as in
// b.ToArray(5), puts the 5 in the place of self.
TEST_F(ClassTest, ArgumentErrorsNameTheFunctionAndTheArgument) {
  struct Case {
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"HarlGame.Network.Buffer.Add(1)", "test:1: bad argument #2 to 'Add' (number expected, got no value)"},
      {"HarlGame.Network.Buffer.Add(1, nil)", "test:1: bad argument #2 to 'Add' (number expected, got nil)"},
      {"HarlGame.Network.Buffer.Add(1.5, 2)",
       "test:1: bad argument #1 to 'Add' (number has no integer representation)"},
      {"HarlGame.Network.Buffer.Add('1', 2)",
       "test:1: bad argument #1 to 'Add' (number expected, got string)"},
      {"HarlGame.Network.Buffer.Add(1, 2, 3)",
       "test:1: wrong number of arguments to 'Add' (2 expected, got 3)"},
      {"HarlGame.Network.Buffer.New():Peek(1, 2)",
       "test:1: wrong number of arguments to 'Peek' (0 to 1 expected, got 2)"},
      {"local B = HarlGame.Network.Buffer; B.Concat(B.New(), HarlGame.Settings.instance)",
       "test:1: bad argument #2 to 'Concat' (HarlGame.Network.Buffer expected, got HarlGame.Settings)"},
      {"local b = HarlGame.Network.Buffer.New(); b.ToArray(5)",
       "test:1: calling 'ToArray' on bad self (HarlGame.Network.Buffer expected, got number)"},
      {"local b = HarlGame.Network.Buffer.New(); b.ToArray(io.stdout)",
       "test:1: calling 'ToArray' on bad self (HarlGame.Network.Buffer expected, got FILE*)"},
      {"HarlGame.Network.Buffer.New().Position = 'x'",
       "test:1: bad value for 'Position' (number expected, got string)"},
      {"HarlGame.Network.Buffer.New().Length = 1",
       "test:1: 'Length' of HarlGame.Network.Buffer is read-only"},
      {"HarlGame.Network.Buffer.New().Lenght = 1",
       "test:1: HarlGame.Network.Buffer has no writable member 'Lenght'"},
      {"HarlGame.Network.Buffer.cuont = 1", "test:1: HarlGame.Network.Buffer has no static member 'cuont'"},
      // A host exception becomes a Lua error at the caller's line.
      {"local b = HarlGame.Network.Buffer.New()\nb.Position = 3", "test:2: position outside the buffer"},
  };
  // The whole message must match, so changing any wording in the binding means changing these rows
  // too.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(lua, c.code), c.message) << c.code;
}

// Packet objects reach Buffer without an offset problem, while Message has another base in front.
// Both the inherited methods and passing m to Concat must therefore adjust the pointer, or 'abc'
// and the label would be mixed up.
TEST_F(ClassTest, InheritedMembersWorkOnDerivedObjectsAndDerivedObjectsPassAsBase) {
  lua.Run(R"(
    local P = HarlGame.Network.Packet
    local p = P.New()
    p:Write('hello')                       -- inherited overload set
    p.Position = 2                         -- inherited property
    assert(p.Position == 2 and p:Kind() == 7)
    assert(P.Concat(p, p):ToArray() == 'hellohello')   -- inherited static, derived passed as the base
    assert(P.Add(1, 1) == 2)
    local m = HarlGame.Network.Message.New()           -- Buffer sits behind another base in Message
    m:Write('abc'); m.m_tag = 't'
    assert(m:ToArray() == 'abc' and m.m_tag == 't' and m.label == 'labelled' and m:Kind() == 7)
    assert(HarlGame.Network.Buffer.Concat(m, p):ToArray() == 'abchello')
    assert(P.New ~= HarlGame.Network.Buffer.New)       -- constructors are not inherited
  )",
          "=test");
  // A derived object is accepted where the base is, but not the other way round.
  EXPECT_EQ(
      ErrorOf(lua, "HarlGame.Network.Packet.New().Kind(HarlGame.Network.Buffer.New())"),
      "test:1: calling 'Kind' on bad self (HarlGame.Network.Packet expected, got HarlGame.Network.Buffer)");
}

TEST_F(ClassTest, ObjectsMadeByLuaAreReleasedByTheCollectorAndSharedOnesSurvive) {
  // A baseline and not zero, so the checks hold whatever buffers are alive before the test.
  const int before = Buffer::s_live;
  lua.Run("for i = 1, 10 do HarlGame.Network.Buffer.New('x') end collectgarbage()", "=test");
  EXPECT_EQ(Buffer::s_live, before);

  lua.Run("kept = HarlGame.Network.Buffer.New('kept')", "=test");
  // The shared_ptr takes a share in the object that Lua made, so dropping the global and
  // collecting must leave it alive with a count of one above the baseline.
  auto shared = lua.GetGlobal<std::shared_ptr<Buffer>>("kept");
  ASSERT_NE(shared, nullptr);
  lua.Run("kept = nil collectgarbage()", "=test");
  EXPECT_EQ(shared->ToArray(), "kept");
  EXPECT_EQ(Buffer::s_live, before + 1);

  // Handed back, it is the same object.
  lua.SetGlobal("back", shared);
  lua.Run("back:Write('!')", "=test");
  EXPECT_EQ(shared->ToArray(), "kept!");
  EXPECT_TRUE(lua.Run<bool>("local a = back; return a == back", "=test"));
}

// Objects living in one block the host shares: each keeps the whole block alive, also as a shared_ptr.
TEST_F(ClassTest, ObjectsOfASharedBlockKeepTheBlockAliveWhileScriptsHoldAnyOfThem) {
  struct Block {
    Buffer buffer{"abc"};
    Message message;  // Buffer behind another base: reaching it moves the pointer
  };
  auto owned = std::make_shared<Block>();
  // Watches the block without keeping it alive; it is also the way to reach the block once `owned`
  // has been moved from.
  const std::weak_ptr<Block> block = owned;
  lua.Run("held = {} function hold(key, object) held[key] = object end", "=test");
  const auto hold = lua.GetGlobal<Binding::LuaFunction>("hold");
  {
    // Takes over the host's only strong reference. When this scope ends, the script objects alone
    // hold the block.
    const Binding::SharedBlock shared(std::move(owned));
    hold.Call("buffer", shared.Share(&block.lock()->buffer));
    hold.Call("message", shared.Share(&block.lock()->message));
    // A null pointer must arrive in Lua as nil and not as an object with nothing behind it.
    hold.Call("none", shared.Share(static_cast<Buffer*>(nullptr)));
  }
  // Writes append whatever Position is, so b goes from 'abc' to 'abcd', and Concat gives 'abcd' +
  // 'xy'. Dropping held.buffer afterwards must not end the block, because held.message still
  // counts as a holder.
  lua.Run(R"(
    local b, m = held.buffer, held.message
    assert(held.none == nil)
    b:Write('d'); b.Position = 1; m:Write('xy')
    assert(b:ToArray() == 'abcd' and b.Position == 1 and m:Kind() == 7 and m.label == 'labelled')
    assert(HarlGame.Network.Buffer.Concat(b, m):ToArray() == 'abcdxy')  -- both taken as Buffer&
    assert(b == held.buffer and b ~= m)
    held.buffer = nil
    collectgarbage() collectgarbage()
  )",
          "=test");
  ASSERT_FALSE(block.expired()) << "the message still holds the block";
  EXPECT_EQ(block.lock()->buffer.ToArray(), "abcd");

  // As a shared_ptr the object shares the block, past the collection of every script value.
  auto message = lua.Run<std::shared_ptr<Buffer>>("return held.message", "=test");
  // Lua runs an object's finaliser in one collection and frees the object in a later one, so two
  // full collections are run.
  lua.Run("held = nil collectgarbage() collectgarbage()", "=test");
  ASSERT_FALSE(block.expired());
  EXPECT_EQ(message->ToArray(), "xy");
  // This pointer refers to a Buffer inside the block yet was its last holder, so resetting it
  // releases the whole block, not just the message.
  message.reset();
  EXPECT_TRUE(block.expired());
}

// The block's one finaliser can be reached by a script (or run first by the collector, while another
// finaliser still holds an object): its objects then read as destroyed, never as freed memory.
TEST_F(ClassTest, ObjectsOfAFinalisedBlockReadAsDestroyed) {
  // Copied into the block below and not moved, so it has to be reset before the finaliser call can
  // drop the last reference.
  auto owned = std::make_shared<Buffer>("abc");
  const std::weak_ptr<Buffer> buffer = owned;
  {
    const Binding::SharedBlock shared(owned);
    lua.SetGlobal("b", shared.Share(owned.get()));
  }
  owned.reset();
  // The user value of b is the keeper that holds the block. Calling its __gc by hand frees the
  // buffer while the script still has b.
  lua.Run("local keeper = debug.getuservalue(b) getmetatable(keeper).__gc(keeper)", "=test");
  EXPECT_TRUE(buffer.expired());
  // All three ways in must notice this: self, an ordinary argument, and conversion to a
  // shared_ptr.
  EXPECT_EQ(ErrorOf(lua, "b:Write(1)"), "test:1: calling 'Write' on a destroyed HarlGame.Network.Buffer");
  EXPECT_EQ(ErrorOf(lua, "HarlGame.Network.Buffer.Concat(b, b)"),
            "test:1: bad argument #1 to 'Concat' (HarlGame.Network.Buffer expected, got destroyed "
            "HarlGame.Network.Buffer)");
  EXPECT_THROW(lua.Run<std::shared_ptr<Buffer>>("return b", "=test"), Engine::InvalidCastError);

  // A block handed to one state is refused by a second. Buffer is registered there as well, so the
  // refusal cannot come from an unknown type.
  Binding::LuaState other;
  Binding::Class<Buffer>(other, "Buffer").Constructor<>();
  Buffer object;
  const Binding::SharedBlock shared(std::make_shared<int>(0));
  lua.SetGlobal("c", shared.Share(&object));
  EXPECT_THROW(other.SetGlobal("c", shared.Share(&object)), Engine::InvalidOperationError);
}

// The expected '1,1,2,-3' comes from two listeners hearing 1, the one left hearing 2, and the
// replacement storing 3 negated. After the nil assignment the move to 4 reaches no one.
TEST_F(ClassTest, EventsTakeLuaListenersWithIdentity) {
  lua.Run(R"(
    seen = {}
    buffer = HarlGame.Network.Buffer.New('abcdef')
    function record(position) seen[#seen + 1] = position end
    buffer.onChanged:AddListener(record)
    buffer.onChanged:AddListener(record)
    buffer.Position = 1                     -- the host invokes: both listeners
    buffer.onChanged:RemoveListener(record) -- the same function removes one of them
    buffer.onChanged:Invoke(2)              -- invoked from Lua
    buffer.onChanged = function(p) seen[#seen + 1] = -p end   -- assignment replaces every listener
    buffer.Position = 3
    buffer.onChanged = nil
    buffer.Position = 4
    assert(table.concat(seen, ',') == '1,1,2,-3', table.concat(seen, ','))
  )",
          "=test");
  // Looks at the event from the host side: assigning nil must leave it truly empty, not holding a
  // dead listener.
  auto buffer = lua.GetGlobal<std::shared_ptr<Buffer>>("buffer");
  EXPECT_TRUE(buffer->onChanged.Empty());

  lua.Run("HarlGame.Network.Buffer.announced:AddListener(function(text) heard = text end)", "=test");
  g_announced.Invoke("hello");
  EXPECT_EQ(lua.GetGlobal<std::string>("heard"), "hello");

  // An event object keeps its owner alive: the proxy points into it.
  lua.Run("local e = HarlGame.Network.Buffer.New().onChanged; collectgarbage(); e:Invoke(1)", "=test");
}

TEST_F(ClassTest, RegistrationRejectsDuplicatesAndTakenNames) {
  // The fixture has already registered Buffer, and a type can have one name per state, so a second
  // name for it is refused.
  EXPECT_THROW(Binding::Class<Buffer>(lua, "Other.Buffer"), Engine::InvalidOperationError);
  // A number sits where the namespace table would have to go, so "Taken.Local" cannot be created.
  // The next name fails because the enumeration already holds it.
  lua.Run("Taken = 5", "=test");
  struct Local {};
  EXPECT_THROW(Binding::Class<Local>(lua, "Taken.Local"), Engine::InvalidOperationError);
  EXPECT_THROW(Binding::Class<Local>(lua, "HarlGame.Channel"), Engine::InvalidOperationError);
  // Base members are copied in: added after the class's own members they would silently win.
  struct Late : Buffer {};
  // Kind is added before Base, the reverse of the order used in SetUp, and Base must refuse this
  // at once.
  EXPECT_THROW(Binding::Class<Late>(lua, "Late").Method("Kind", &Buffer::Length).Base<Buffer>(),
               Engine::InvalidOperationError);
}

}  // namespace
