#pragma once
// A dictionary that remembers insertion order: values are found by key through a hash map, and keys (with
// their values) are enumerated or indexed in the order in which they were first added. Replacing the value
// of a present key keeps its position; removing a key closes the gap.
//
// Errors: adding a present key raises Engine::ArgumentError; reading a missing key or an index outside
// 0 .. Count()-1 raises Engine::OutOfRangeError. Not synchronised: one thread per instance.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/Errors.h"

namespace HarlGame {

template <class K, class V>
class HarlDictionary {
 public:
  HarlDictionary() = default;
  virtual ~HarlDictionary() = default;
  HarlDictionary(const HarlDictionary&) = default;
  HarlDictionary& operator=(const HarlDictionary&) = default;
  HarlDictionary(HarlDictionary&&) noexcept = default;
  HarlDictionary& operator=(HarlDictionary&&) noexcept = default;

  // The key list itself, in insertion order.
  const std::vector<K>& Keys() const { return KeyList; }
  int Count() const { return static_cast<int>(KeyList.size()); }

  virtual void Add(const K& key, V item) {
    if (Dic.contains(key)) throw Engine::ArgumentError("HarlDictionary: duplicate key" + KeyText(key));
    Dic.emplace(key, std::move(item));
    KeyList.push_back(key);
  }

  const V& operator[](const K& key) const {
    auto found = Dic.find(key);
    if (found == Dic.end()) throw Engine::OutOfRangeError("HarlDictionary: missing key" + KeyText(key));
    return found->second;
  }

  // Replaces the value of a present key in place; otherwise Add.
  void Set(const K& key, V item) {
    auto found = Dic.find(key);
    if (found != Dic.end()) {
      found->second = std::move(item);
    } else {
      Add(key, std::move(item));
    }
  }

  const K& GetKey(int index) const { return KeyList[CheckIndex(index)]; }
  const V& GetValue(int index) const { return Dic.find(GetKey(index))->second; }
  void SetValue(int index, V item) { Dic.find(GetKey(index))->second = std::move(item); }

  bool TryGetValue(const K& key, V& value) const {
    auto found = Dic.find(key);
    if (found == Dic.end()) return false;
    value = found->second;
    return true;
  }
  bool ContainsKey(const K& key) const { return Dic.contains(key); }

  bool Remove(const K& key) {
    auto position = std::find(KeyList.begin(), KeyList.end(), key);
    if (position == KeyList.end()) return false;
    KeyList.erase(position);
    Dic.erase(key);
    return true;
  }

  void Clear() {
    KeyList.clear();
    Dic.clear();
  }

 protected:
  std::vector<K> KeyList;
  std::unordered_map<K, V> Dic;

 private:
  std::size_t CheckIndex(int index) const {
    if (index < 0 || index >= Count()) {
      throw Engine::OutOfRangeError(
          fmt::format("HarlDictionary: index {} outside 0..{}", index, Count() - 1));
    }
    return static_cast<std::size_t>(index);
  }

  static std::string KeyText(const K& key) {
    if constexpr (fmt::is_formattable<K>::value) {
      return fmt::format(" {}", key);
    } else {
      return {};
    }
  }
};

}  // namespace HarlGame
