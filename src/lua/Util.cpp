/*
 * Converts, looks up, reads and reports on behalf of the scripts, mostly through small shared
 * helpers. Text conversions trim and parse the whole string, real ones round and then check the
 * range, and both raise engine exceptions. The file functions stream through ReadBlocks, the child
 * lookups end in Lookup, and the two Random overloads draw from one unguarded static generator.
 * ClearMemory and CallLuaFunction work on the Lua stack directly, so the order of their pushes and
 * pops matters.
 */
#include "lua/Util.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#include "binding/LuaError.h"
#include "core/AppConst.h"
#include "engine/Application.h"
#include "engine/AsciiText.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Md5.h"

namespace HarlGame {

namespace {

// The result is a view into text, so it lives no longer than text does. The cast in the lambda is
// needed because std::isspace is undefined for negative char values.
std::string_view Trimmed(std::string_view text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

template <class I>
[[noreturn]] void RaiseOverflow() {
  throw Engine::OutOfRangeError(std::string("value was either too large or too small for a ") +
                                (sizeof(I) == 4 ? "32" : "64") + "-bit integer");
}

template <class I>
I CheckedIntegral(double value) {
  // NaN compares false with both bounds below, so it has to be caught here.
  if (!std::isfinite(value)) RaiseOverflow<I>();
  // So 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range check: for 32 bits,
  // 2147483647.4 still fits, while 2147483647.5 rounds up to 2147483648 and raises.
  const double rounded = std::nearbyint(value);  // the default rounding mode: nearest, ties to even
  // Both bounds are powers of two, so they are exact as doubles.
  if (rounded < static_cast<double>(std::numeric_limits<I>::min()) ||
      rounded >= -static_cast<double>(std::numeric_limits<I>::min())) {
    RaiseOverflow<I>();
  }
  return static_cast<I>(rounded);
}

template <class I>
I ParseIntegral(std::string_view text) {
  const std::string_view digits = Trimmed(text);
  std::string_view number = digits;
  // std::from_chars takes a minus sign but no plus sign, so a plus is dropped here: " +42 " parses
  // as 42.
  if (number.starts_with('+')) number.remove_prefix(1);
  I value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) RaiseOverflow<I>();
  // Parsing has to reach the end of the text. "12.5" stops at the point and "12abc" at the letter,
  // so both raise instead of giving 12.
  if (error != std::errc() || end != number.data() + number.size() || number.empty()) {
    throw Engine::ArgumentError("'" + std::string(text) + "' is not an integer");
  }
  return value;
}

// Same steps as ParseIntegral. std::from_chars ignores the locale, so the decimal point is "."
// everywhere, and exponents work: "1e3" gives 1000.
double ParseReal(std::string_view text) {
  std::string_view number = Trimmed(text);
  if (number.starts_with('+')) number.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size() || number.empty()) {
    throw Engine::ArgumentError("'" + std::string(text) + "' is not a number");
  }
  return value;
}

// Seeded once, on the first draw; later calls continue the same sequence.
std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

// Returns go unchanged so that callers can chain on it; operation names the calling method in the
// message.
template <class T>
T* Required(T* go, const char* operation) {
  if (go == nullptr) throw Engine::ArgumentError(std::string("Util.") + operation + ": the object is null");
  return go;
}

// A null below is a normal case, not an error: it is what Peer passes for an object without a
// parent.
Engine::GameObject* Lookup(const Engine::Transform* below, std::string_view subnode) {
  if (below == nullptr) return nullptr;
  const Engine::Transform* found = below->Find(subnode);
  return found != nullptr ? found->GetGameObject() : nullptr;
}

// std::unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Calls `chunk` with each block of the file; raises Engine::Error with the system's reason.
template <class Chunk>
void ReadBlocks(const std::string& path, Chunk&& chunk) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw Engine::Error("cannot open '" + path + "': " + std::generic_category().message(errno));
  std::vector<char> block(64 * 1024);
  std::size_t count = 0;
  while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0) chunk(block.data(), count);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  if (std::ferror(file.get()))
    throw Engine::Error("cannot read '" + path + "': " + std::generic_category().message(errno));
}

// A C function of its own so that ClearMemory can run the collection under lua_pcall.
int CollectAll(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

}  // namespace

std::int32_t Util::Int(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    RaiseOverflow<std::int32_t>();
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t Util::Int(double value) {
  return CheckedIntegral<std::int32_t>(value);
}
std::int32_t Util::Int(std::string_view text) {
  return ParseIntegral<std::int32_t>(text);
}

// Narrowing comes first, so the rounding sees the float's value: 2.675 becomes about 2.67499995,
// scales to 267.499995, rounds to 267 and gives 2.67.
float Util::Float(double value) {
  const auto single = static_cast<float>(value);
  return static_cast<float>(std::nearbyint(static_cast<double>(single) * 100.0) / 100.0);
}

float Util::Float(std::string_view text) {
  return Float(ParseReal(text));
}
std::int64_t Util::Long(double value) {
  return CheckedIntegral<std::int64_t>(value);
}
std::int64_t Util::Long(std::string_view text) {
  return ParseIntegral<std::int64_t>(text);
}

std::int32_t Util::Random(std::int32_t min, std::int32_t max) {
  // Also guards the distribution, which needs its lower bound at or below its upper one, and keeps
  // max - 1 from overflowing.
  if (max <= min) return min;
  // The distribution includes both ends, hence max - 1: Random(1, 4) gives 1, 2 or 3.
  return std::uniform_int_distribution<std::int32_t>(min, max - 1)(Generator());
}

float Util::Random(float min, float max) {
  // Dividing by the generator's largest value makes unit run from 0 to 1 with both ends possible.
  // The sum is done in double so that max - min cannot overflow a float.
  const double unit = static_cast<double>(Generator()()) / static_cast<double>(std::mt19937::max());
  return static_cast<float>(min + (static_cast<double>(max) - min) * unit);
}

// "a_b_42" gives "42", and a trailing "_" gives an empty string.
std::string Util::Uid(std::string_view uid) {
  const auto cut = uid.rfind('_');
  return std::string(cut == std::string_view::npos ? uid : uid.substr(cut + 1));
}

// Wall-clock time, which can jump when the system clock is set, so differences are not reliable
// durations.
std::int64_t Util::GetTime() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Engine::GameObject* Util::Child(Engine::GameObject* go, std::string_view subnode) {
  return Lookup(Required(go, "Child")->GetTransform(), subnode);
}
Engine::GameObject* Util::Child(Engine::Transform* go, std::string_view subnode) {
  return Lookup(Required(go, "Child"), subnode);
}
// The search starts at the parent, so subnode is a path from there and not from go.
Engine::GameObject* Util::Peer(Engine::GameObject* go, std::string_view subnode) {
  return Lookup(Required(go, "Peer")->GetTransform()->GetParent(), subnode);
}
Engine::GameObject* Util::Peer(Engine::Transform* go, std::string_view subnode) {
  return Lookup(Required(go, "Peer")->GetParent(), subnode);
}

std::string Util::md5(std::string_view source) {
  return Engine::Md5::HexDigest(source);
}

std::string Util::md5file(const std::string& file) {
  try {
    // Fed block by block, so a large file is never held in memory whole.
    Engine::Md5 digest;
    ReadBlocks(file, [&digest](const char* data, std::size_t size) {
      digest.Update({reinterpret_cast<const std::uint8_t*>(data), size});
    });
    return digest.Finish().ToString();
  } catch (const std::exception& e) {
    throw Engine::Error(std::string("md5file() fail, error:") + e.what());
  }
}

void Util::ClearChild(Engine::Transform* go) {
  if (go == nullptr) return;
  // Counting down keeps the remaining indexes valid even if a child leaves the list during the
  // loop.
  for (int i = go->ChildCount() - 1; i >= 0; --i) Engine::Object::Destroy(go->GetChild(i)->GetGameObject());
}

void Util::ClearMemory(lua_State* L) {
  // Under lua_pcall: a script's finaliser may raise while the collection runs.
  const int top = lua_gettop(L);
  lua_pushcfunction(L, &CollectAll);
  if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
    // Copied before lua_settop, since Lua's pointer is only good while the value is on the stack.
    // The type test matters because lua_tostring gives null for an error value such as a table.
    std::string message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error in a finaliser";
    lua_settop(L, top);
    throw Binding::LuaError(std::move(message), "");
  }
  // Reached only when the collection succeeded; a raising finaliser skips it.
  Engine::Resources::UnloadUnusedAssets();
}

std::string Util::DataPath() {
  // Tested before EditorMode, which therefore has no effect on a mobile platform.
  if (Engine::Application::isMobilePlatform()) {
    return Engine::Application::persistentDataPath() + "/" + Engine::Ascii::Lowered(AppConst::AppName) + "/";
  }
  if (AppConst::EditorMode) return Engine::Application::dataPath() + "/" + AppConst::AssetDir + "/";
  return Engine::Application::streamingAssetsPath() + "/";
}

std::string Util::GetRelativePath() {
  if (Engine::Application::isEditor()) {
    std::string cwd = std::filesystem::current_path().string();
    // Windows paths use backslashes, but the URL needs forward ones.
    std::replace(cwd.begin(), cwd.end(), '\\', '/');
    return "file://" + cwd + "/Assets/" + AppConst::AssetDir + "/";
  }
  if (Engine::Application::isMobilePlatform()) return "file:///" + DataPath();
  return "file://" + Engine::Application::streamingAssetsPath() + "/";
}

std::string Util::GetFileText(const std::string& path) {
  std::string text;
  ReadBlocks(path, [&text](const char* data, std::size_t size) { text.append(data, size); });
  return text;
}

bool Util::NetAvailable() {
  return Engine::Application::internetReachability() != Engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
  return Engine::Application::internetReachability() ==
         Engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

std::string Util::AppContentPath() {
  const std::string& dataPath = Engine::Application::dataPath();
  switch (Engine::Application::platform()) {
    case Engine::RuntimePlatform::Android:
      // The "!" separates the archive from the path inside it.
      return "jar:file://" + dataPath + "!/assets/";
    case Engine::RuntimePlatform::IPhonePlayer:
      return dataPath + "/Raw/";
    default:
      return dataPath + "/" + AppConst::AssetDir + "/";
  }
}

void Util::Log(std::string_view str) {
  Engine::Console::Log(str);
}
void Util::LogWarning(std::string_view str) {
  Engine::Console::Warning(str);
}
void Util::LogError(std::string_view str) {
  Engine::Console::Error(str);
}

// Plain C API only, with nothing that needs a destructor: errors here are Lua errors.
int Util::CallLuaFunction(lua_State* L) {
  if (!lua_istable(L, 1)) return luaL_error(L, "Cannot get Lua table !");
  const char* funcName = luaL_checkstring(L, 2);
  // lua_gettable honours __index, so functions that module inherits through a metatable are found
  // too.
  lua_pushvalue(L, 2);
  lua_gettable(L, 1);
  if (!lua_isfunction(L, -1)) return luaL_error(L, "'%s' Not a Lua Function !", funcName);
  // Moves the function below its arguments, as lua_call expects: module, name, a, b, f becomes
  // module, name, f, a, b. The top is then 5, so 5 - 3 = 2 arguments are passed.
  lua_insert(L, 3);
  lua_call(L, lua_gettop(L) - 3, LUA_MULTRET);
  // The call replaced function and arguments with its results, which now start at slot 3, above
  // module and name.
  const int count = lua_gettop(L) - 2;
  lua_createtable(L, count, 1);
  for (int i = 1; i <= count; ++i) {
    lua_pushvalue(L, 2 + i);
    lua_rawseti(L, -2, i);
  }
  // Results may contain nil, which makes the array's own length unreliable; n keeps the true
  // count.
  lua_pushinteger(L, count);
  lua_setfield(L, -2, "n");
  return 1;
}

}  // namespace HarlGame
