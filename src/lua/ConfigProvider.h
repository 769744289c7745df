#pragma once
// Typed, cached access to the design data the scripts own. A record type T derives from ConfigProvider<T>
// and lists its fields (name and member) in a static Fields(); the scripts' global table "ConfigManager"
// supplies the records:
//   ConfigManager.SelectConfig(kind, key)   -> a record table (fields by name) or nil
//   ConfigManager.GetConfigAllLines(kind)   -> an array of record tables or nil
// where kind is T's short class name ("ItemConfig").
//
// Get caches every record it found, for the life of the process (a record the scripts change later stays
// as it was fetched; a key without a record is asked for again). GetConfigAllLines is never cached. The two
// script functions are looked up on first use and kept once found; while "ConfigManager" or a function is
// missing the result is empty, without a message. A record field that is missing or nil keeps its default;
// one of the wrong type raises Engine::InvalidCastError, and an error in the scripts' function raises
// Binding::LuaError. Each T has its own caches.
//
// Main thread only (it calls into the application's Lua environment).
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "binding/Ref.h"
#include "core/TypeName.h"
#include "engine/Errors.h"
#include "lua/LuaApp.h"

namespace HarlGame {

// One entry of a record type's Fields().
template <class T, class M>
struct ConfigField {
  const char* name;
  M T::*member;
};

template <class T>
class ConfigProvider {
 public:
  // The cached record, fetched on first request; null when the scripts have none.
  static std::shared_ptr<const T> Get(int key) {
    if (const auto found = datas.find(key); found != datas.end()) return found->second;
    std::shared_ptr<const T> record = Select(key);
    if (record) datas.emplace(key, record);
    return record;
  }

  // Every record of the kind, fetched on every call; empty when the scripts have none.
  static std::vector<T> GetConfigAllLines() {
    std::vector<T> records;
    const Binding::LuaFunction& function = Lookup(m_ConfigAllLinesFunction, "GetConfigAllLines");
    if (function.Empty()) return records;
    const auto lines = function.template Call<std::optional<Binding::LuaTable>>(Kind());
    if (!lines) return records;
    for (lua_Integer i = 1;; ++i) {
      const auto line = lines->template Get<std::optional<Binding::LuaTable>>(i);
      if (!line) break;
      records.push_back(FromTable(*line));
    }
    return records;
  }

 protected:
  // One fetch, past the cache.
  static std::shared_ptr<const T> Select(int key) {
    const Binding::LuaFunction& function = getSelector();
    if (function.Empty()) return nullptr;
    const auto record = function.template Call<std::optional<Binding::LuaTable>>(Kind(), key);
    if (!record) return nullptr;
    return std::make_shared<const T>(FromTable(*record));
  }

 private:
  static const Binding::LuaFunction& getSelector() { return Lookup(m_luaFunction, "SelectConfig"); }

  static const std::string& Kind() {
    static const std::string kind = Core::ShortTypeName(typeid(T));
    return kind;
  }

  // The function ConfigManager[name], kept in `slot` once found.
  static const Binding::LuaFunction& Lookup(Binding::LuaFunction& slot, const char* name) {
    if (!slot.Empty()) return slot;
    if (const auto manager =
            FieldAs<Binding::LuaTable>(LuaApp::instance().LuaEnv().Globals(), "ConfigManager")) {
      if (auto function = FieldAs<Binding::LuaFunction>(*manager, name)) slot = std::move(*function);
    }
    return slot;
  }

  // table[key] when it is a V; nothing for any other value.
  template <class V>
  static std::optional<V> FieldAs(const Binding::LuaTable& table, const char* key) {
    try {
      return table.Get<std::optional<V>>(key);
    } catch (const Engine::InvalidCastError&) {
      return std::nullopt;
    }
  }

  static T FromTable(const Binding::LuaTable& table) {
    T record;
    std::apply([&](const auto&... field) { (Read(table, record, field), ...); }, T::Fields());
    return record;
  }

  template <class M>
  static void Read(const Binding::LuaTable& table, T& record, const ConfigField<T, M>& field) {
    if (auto value = table.Get<std::optional<M>>(field.name)) record.*field.member = std::move(*value);
  }

  static inline Binding::LuaFunction m_luaFunction;
  static inline std::unordered_map<int, std::shared_ptr<const T>> datas;
  static inline Binding::LuaFunction m_ConfigAllLinesFunction;
};

}  // namespace HarlGame
