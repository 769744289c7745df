// The binding layer against the same operations written by hand on the plain Lua C API, in one run.
//
// Each Lua-side case runs a loop of kCalls operations in a precompiled chunk; the loop itself costs the
// same on both sides, so besides the plain ratio the net ratio (the empty loop's time taken off both) is
// printed (by the shared ratio reporter). Cases run interleaved, several times, and each keeps its fastest
// run: the least disturbed by whatever else the machine is doing. The references are what a careful
// hand-written binding does: luaL_checkudata on self, the methods table as __index (a key compare in an
// __index function where there are properties), a weak cache table so that an engine object keeps one
// userdata, lua_pcall with a traceback handler.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "binding/Class.h"
#include "binding/LuaState.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "support/Interleaved.h"
#include "support/RatioReporter.h"

namespace {

constexpr int kCalls = 1000;

// A small ByteBuffer-like class: a write method and a position property.
class BenchBuffer {
 public:
  void Write(int value) { m_bytes[m_count++ & 4095] = static_cast<unsigned char>(value); }
  int GetPosition() const { return m_position; }
  void SetPosition(int position) { m_position = position; }
  static int Add(int a, int b) { return a + b; }

 private:
  unsigned char m_bytes[4096] = {};
  unsigned m_count = 0;
  int m_position = 0;
};

class BenchPacket : public BenchBuffer {};

// ---- the hand-written reference -------------------------------------------------------------------------

namespace Reference {

constexpr const char* kBuffer = "RefBuffer";
constexpr const char* kPropertyBuffer = "RefPropertyBuffer";
constexpr const char* kPacket = "RefPacket";
constexpr const char* kGameObject = "RefGameObject";
constexpr const char* kTransform = "RefTransform";

struct ObjectBox {
  Engine::ObjectId id;
};

int Add(lua_State* L) {
  const lua_Integer a = luaL_checkinteger(L, 1);
  const lua_Integer b = luaL_checkinteger(L, 2);
  lua_pushinteger(L, BenchBuffer::Add(static_cast<int>(a), static_cast<int>(b)));
  return 1;
}

template <const char* const* Name>
int Write(lua_State* L) {
  auto* buffer = static_cast<BenchBuffer*>(luaL_checkudata(L, 1, *Name));
  buffer->Write(static_cast<int>(luaL_checkinteger(L, 2)));
  return 0;
}

// __index with a property: the key compared by hand, then the methods (upvalue 1).
int PropertyIndex(lua_State* L) {
  auto* buffer = static_cast<BenchBuffer*>(luaL_checkudata(L, 1, kPropertyBuffer));
  std::size_t size = 0;
  const char* key = lua_tolstring(L, 2, &size);
  if (key != nullptr && size == 8 && std::memcmp(key, "Position", 8) == 0) {
    lua_pushinteger(L, buffer->GetPosition());
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  return 1;
}

int PropertyNewIndex(lua_State* L) {
  auto* buffer = static_cast<BenchBuffer*>(luaL_checkudata(L, 1, kPropertyBuffer));
  std::size_t size = 0;
  const char* key = lua_tolstring(L, 2, &size);
  if (key != nullptr && size == 8 && std::memcmp(key, "Position", 8) == 0) {
    buffer->SetPosition(static_cast<int>(luaL_checkinteger(L, 3)));
    return 0;
  }
  return luaL_error(L, "no such member");
}

// Pushes the one userdata of an engine object, from the weak cache at upvalue 1.
void PushObject(lua_State* L, const Engine::Object* object, const char* metatable) {
  const auto key = static_cast<lua_Integer>((static_cast<std::uint64_t>(object->Id().generation) << 32) |
                                            object->Id().slot);
  if (lua_rawgeti(L, lua_upvalueindex(1), key) == LUA_TUSERDATA) return;
  lua_pop(L, 1);
  auto* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
  box->id = object->Id();
  luaL_setmetatable(L, metatable);
  lua_pushvalue(L, -1);
  lua_rawseti(L, lua_upvalueindex(1), key);
}

int GetTransform(lua_State* L) {
  const auto* box = static_cast<const ObjectBox*>(luaL_checkudata(L, 1, kGameObject));
  auto* gameObject = static_cast<Engine::GameObject*>(Engine::Object::Resolve(box->id));
  if (gameObject == nullptr) return luaL_error(L, "the GameObject has been destroyed");
  PushObject(L, gameObject->GetTransform(), kTransform);
  return 1;
}

int NewObject(lua_State* L, const char* metatable, const Engine::Object* object) {
  auto* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
  box->id = object->Id();
  luaL_setmetatable(L, metatable);
  return 1;
}

// A metatable whose __index is a methods table holding the given function.
void MethodsMetatable(lua_State* L, const char* name, const char* method, lua_CFunction function) {
  luaL_newmetatable(L, name);
  lua_newtable(L);
  lua_pushcfunction(L, function);
  lua_setfield(L, -2, method);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

void Register(lua_State* L, const Engine::GameObject* gameObject) {
  lua_newtable(L);
  lua_pushcfunction(L, &Add);
  lua_setfield(L, -2, "Add");
  lua_setglobal(L, "RefStatic");

  static const char* const bufferName = kBuffer;
  static const char* const propertyName = kPropertyBuffer;
  static const char* const packetName = kPacket;
  MethodsMetatable(L, kBuffer, "Write", &Write<&bufferName>);
  MethodsMetatable(L, kPacket, "Write", &Write<&packetName>);
  luaL_newmetatable(L, kPropertyBuffer);
  lua_newtable(L);
  lua_pushcfunction(L, &Write<&propertyName>);
  lua_setfield(L, -2, "Write");
  lua_pushcclosure(L, &PropertyIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &PropertyNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pop(L, 1);
  for (const char* name : {kBuffer, kPropertyBuffer, kPacket}) {
    new (lua_newuserdata(L, sizeof(BenchBuffer))) BenchBuffer();
    luaL_setmetatable(L, name);
    lua_setglobal(L, name);
  }

  luaL_newmetatable(L, kTransform);
  lua_pop(L, 1);
  luaL_newmetatable(L, kGameObject);
  lua_newtable(L);
  lua_newtable(L);  // the weak cache
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, &GetTransform, 1);
  lua_setfield(L, -2, "GetTransform");
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  NewObject(L, kGameObject, gameObject);
  lua_setglobal(L, kGameObject);
}

int Traceback(lua_State* L) {
  luaL_traceback(L, L, lua_tostring(L, 1), 1);
  return 1;
}

}  // namespace Reference

// ---- the fixture: one state with both sides registered
// -----------------------------------------------------

struct World {
  World() {
    Engine::FrameLoop::Reset();
    gameObject = Engine::GameObject::Create("bench");

    Binding::Class<BenchBuffer>(lua, "Bench.Buffer")
        .Constructor<>()
        .Method("Write", &BenchBuffer::Write)
        .Property("Position", &BenchBuffer::GetPosition, &BenchBuffer::SetPosition)
        .StaticMethod("Add", &BenchBuffer::Add);
    Binding::Class<BenchPacket>(lua, "Bench.Packet").Base<BenchBuffer>().Constructor<>();
    Binding::Class<Engine::Object>(lua, "Engine.Object").Property("name", &Engine::Object::GetName);
    Binding::Class<Engine::Component>(lua, "Engine.Component").Base<Engine::Object>();
    Binding::Class<Engine::Transform>(lua, "Engine.Transform").Base<Engine::Component>();
    Binding::Class<Engine::GameObject>(lua, "Engine.GameObject")
        .Base<Engine::Object>()
        .Method("GetTransform", Binding::Select<Engine::Transform*()>(&Engine::GameObject::GetTransform));
    Reference::Register(lua.Raw(), gameObject);
    lua.SetGlobal("gameObject", gameObject);
    lua.Run(
        "buffer = Bench.Buffer.New() packet = Bench.Packet.New() local n = 0 function Update() n = n + 1 end",
        "=bench");
  }
  ~World() { Engine::FrameLoop::Reset(); }

  Binding::LuaState lua;
  Engine::GameObject* gameObject = nullptr;
};

World* g_world = nullptr;  // made in main, so that it goes before the engine's own statics

World& TheWorld() {
  return *g_world;
}

// Runs `body` kCalls times in a Lua loop per iteration; `setup` makes the locals it uses.
void LuaLoop(benchmark::State& state, const char* setup, const char* body) {
  World& world = TheWorld();
  const std::string code = std::string(setup) + "\nreturn function() for i = 1, " + std::to_string(kCalls) +
                           " do " + body + " end end";
  const auto loop = world.lua.Run<Binding::LuaFunction>(code, "=bench");
  for (auto _ : state) loop.Call();
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void EmptyLoop(benchmark::State& state) {
  LuaLoop(state, "", "");
}

void StaticCallReference(benchmark::State& state) {
  LuaLoop(state, "local T = RefStatic", "T.Add(i, 1)");
}
void StaticCallBinding(benchmark::State& state) {
  LuaLoop(state, "local T = Bench.Buffer", "T.Add(i, 1)");
}

void MethodCallReference(benchmark::State& state) {
  LuaLoop(state, "local b = RefBuffer", "b:Write(i)");
}
void MethodCallBinding(benchmark::State& state) {
  LuaLoop(state, "local b = buffer", "b:Write(i)");
}

void PropertyReference(benchmark::State& state) {
  LuaLoop(state, "local b = RefPropertyBuffer", "b.Position = b.Position + 1");
}
void PropertyBinding(benchmark::State& state) {
  LuaLoop(state, "local b = buffer", "b.Position = b.Position + 1");
}

// The reference's derived class has the method in its own table: inherited costs what direct costs.
void InheritedCallReference(benchmark::State& state) {
  LuaLoop(state, "local b = RefPacket", "b:Write(i)");
}
void InheritedCallBinding(benchmark::State& state) {
  LuaLoop(state, "local b = packet", "b:Write(i)");
}

void EngineObjectReference(benchmark::State& state) {
  LuaLoop(state, "local go = RefGameObject", "local t = go:GetTransform()");
}
void EngineObjectBinding(benchmark::State& state) {
  LuaLoop(state, "local go = gameObject", "local t = go:GetTransform()");
}

// Calls into Lua, as the host calls Main.Update every frame.
void CallLuaReference(benchmark::State& state) {
  lua_State* L = TheWorld().lua.Raw();
  lua_getglobal(L, "Update");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      const int base = lua_gettop(L);
      lua_pushcfunction(L, &Reference::Traceback);
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      if (lua_pcall(L, 0, 0, base + 1) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
      lua_settop(L, base);
    }
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void CallLuaBinding(benchmark::State& state) {
  const auto update = TheWorld().lua.GetGlobal<Binding::LuaAction>("Update");
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) update();
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(EmptyLoop);
BENCHMARK(StaticCallReference)->Name("StaticCall/Reference");
BENCHMARK(StaticCallBinding)->Name("StaticCall/Binding");
BENCHMARK(MethodCallReference)->Name("MethodCall/Reference");
BENCHMARK(MethodCallBinding)->Name("MethodCall/Binding");
BENCHMARK(PropertyReference)->Name("PropertyGetSet/Reference");
BENCHMARK(PropertyBinding)->Name("PropertyGetSet/Binding");
BENCHMARK(InheritedCallReference)->Name("InheritedCall/Reference");
BENCHMARK(InheritedCallBinding)->Name("InheritedCall/Binding");
BENCHMARK(EngineObjectReference)->Name("ReturnEngineObject/Reference");
BENCHMARK(EngineObjectBinding)->Name("ReturnEngineObject/Binding");
BENCHMARK(CallLuaReference)->Name("CallLua/Reference");
BENCHMARK(CallLuaBinding)->Name("CallLua/Binding");

}  // namespace

int main(int argc, char** argv) {
  if (!BenchSupport::InitializeInterleaved(argc, argv)) return 1;
  World world;
  g_world = &world;
  BenchSupport::RatioReporter reporter;
  reporter.KeepFastest();
  // Every case but CallLua runs inside the same Lua loop as EmptyLoop.
  reporter.SubtractBaseline(
      "EmptyLoop", {"StaticCall", "MethodCall", "PropertyGetSet", "InheritedCall", "ReturnEngineObject"});
  for (const char* group : {"StaticCall", "MethodCall", "InheritedCall", "ReturnEngineObject"})
    reporter.SetAim(group, "1.5x");
  reporter.SetAim("PropertyGetSet", "2.5x");
  reporter.SetAim("CallLua", "1.2x");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(
      "binding / hand-written reference, same run, fastest of the repetitions (net: the empty Lua loop taken "
      "off both):");
  benchmark::Shutdown();
  return 0;
}
