#pragma once
// Static helpers for the scripts: conversions, random numbers, time, hashing, child lookup, folders and
// URLs of the data, network reachability, console output and calling a Lua function by name. The host
// itself uses md5 (bundle names) and DataPath.
//
// Conversions follow the standard numeric rules: a number converts when it fits (a fraction rounds to the
// nearest integer, ties to even), a string is parsed as decimal text (surrounding white space allowed), a
// boolean is 1 or 0; anything else raises (Engine::ArgumentError for text of the wrong form,
// Engine::OutOfRangeError for a value that does not fit).
//
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace HarlGame {

class Util {
 public:
  static std::int32_t Int(std::int64_t value);
  static std::int32_t Int(double value);
  static std::int32_t Int(std::string_view text);
  static std::int32_t Int(bool value) { return value ? 1 : 0; }
  // As a 32-bit float, then rounded to 2 decimal places, ties to even (0.125 -> 0.12).
  static float Float(double value);
  static float Float(std::string_view text);
  static float Float(bool value) { return value ? 1.0f : 0.0f; }
  static std::int64_t Long(std::int64_t value) { return value; }
  static std::int64_t Long(double value);
  static std::int64_t Long(std::string_view text);
  static std::int64_t Long(bool value) { return value ? 1 : 0; }

  // [min, max); min when max <= min.
  static std::int32_t Random(std::int32_t min, std::int32_t max);
  // [min, max].
  static float Random(float min, float max);

  // What follows the last "_" of uid; all of uid without one.
  static std::string Uid(std::string_view uid);
  // Milliseconds since 1970-01-01 00:00:00 UTC.
  static std::int64_t GetTime();

  // The object at the "a/b/c" path below go (or below go's parent, for Peer); null when there is none
  // (or go has no parent). Raises Engine::ArgumentError for a null go.
  static Engine::GameObject* Child(Engine::GameObject* go, std::string_view subnode);
  static Engine::GameObject* Child(Engine::Transform* go, std::string_view subnode);
  static Engine::GameObject* Peer(Engine::GameObject* go, std::string_view subnode);
  static Engine::GameObject* Peer(Engine::Transform* go, std::string_view subnode);

  // 32 lowercase hexadecimal digits.
  static std::string md5(std::string_view source);
  // Raises Engine::Error "md5file() fail, error:" + the reason when the file cannot be read.
  static std::string md5file(const std::string& file);

  // Destroys every child object of go, last first (at the end of the frame); nothing for null.
  static void ClearChild(Engine::Transform* go);
  // A full collection of the scripts' memory (the state whose main thread is L), then the engine's release
  // of every asset nothing uses.
  static void ClearMemory(lua_State* L);

  // Mobile: persistent data folder + "/" + lower-case AppName + "/"; editor mode: data folder + "/" +
  // AssetDir + "/"; otherwise the shipped-assets folder + "/".
  static std::string DataPath();
  static std::string GetRelativePath();
  // Raises Engine::Error when the file cannot be read.
  static std::string GetFileText(const std::string& path);
  static bool NetAvailable();
  static bool IsWifi();
  static std::string AppContentPath();

  static void Log(std::string_view str);
  static void LogWarning(std::string_view str);
  static void LogError(std::string_view str);

  // The Lua function CallLuaFunction(module, funcName, ...): calls module[funcName](...) and returns its
  // results as one array (with the count in field n). Raises "Cannot get Lua table !" when module is not a
  // table and "'<funcName>' Not a Lua Function !" when the field is not a function; errors of the function
  // pass through unchanged.
  static int CallLuaFunction(lua_State* L);
};

}  // namespace HarlGame
