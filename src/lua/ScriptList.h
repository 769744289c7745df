/*
 * Registers a vector of any element type with the script binding, as a chain of small lambdas that
 * work on the list itself. Indexes come from scripts, so Get, Set and RemoveAt pass through one
 * shared range check before they touch the vector, while Insert has its own because it accepts one
 * position more. A bad index raises Engine::OutOfRangeError and leaves the list as it was.
 */
#pragma once
// A std::vector<T> as a script object, for the registration files that hand lists to the scripts.
#include <string>
#include <string_view>
#include <vector>

#include "binding/Class.h"
#include "engine/Errors.h"

namespace HarlGame::Registration {

// A list of T as a script object: Count, Get/Set by 0-based index, Add, Insert, RemoveAt, Clear.
template <class T>
Binding::Class<std::vector<T>> RegisterList(Binding::LuaState& lua, std::string_view name) {
  using List = std::vector<T>;
  const auto check = [](const List& list, int index, const char* member) {
    // A negative index is refused here, before the cast to std::size_t could turn it into a huge
    // one. For an empty list the message reads 0..-1.
    if (index < 0 || index >= static_cast<int>(list.size())) {
      throw Engine::OutOfRangeError(std::string(member) + ": index " + std::to_string(index) +
                                    " is outside 0.." + std::to_string(static_cast<int>(list.size()) - 1));
    }
  };
  Binding::Class<List> type(lua, name);
  type.StaticMethod("New", [] { return List{}; })
      .Property("Count", [](const List& self) { return static_cast<int>(self.size()); })
      .Method("Get",
              [check](const List& self, int index) {
                check(self, index, "Get");
                return self[static_cast<std::size_t>(index)];
              })
      .Method("Set",
              [check](List& self, int index, const T& value) {
                check(self, index, "Set");
                self[static_cast<std::size_t>(index)] = value;
              })
      .Method("Add", [](List& self, const T& value) { self.push_back(value); })
      .Method("Insert",
              [](List& self, int index, const T& value) {
                // Unlike check, this allows index == Count, which appends: with 3 items, 3 is
                // accepted and 4 raises.
                if (index < 0 || index > static_cast<int>(self.size()))
                  throw Engine::OutOfRangeError("Insert: index " + std::to_string(index) +
                                                " is outside the list");
                self.insert(self.begin() + index, value);
              })
      .Method("RemoveAt",
              [check](List& self, int index) {
                check(self, index, "RemoveAt");
                self.erase(self.begin() + index);
              })
      .Method("Clear", [](List& self) { self.clear(); });
  return type;
}

}  // namespace HarlGame::Registration
