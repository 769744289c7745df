#pragma once
// Case-insensitive comparison, lower-casing and trimming of ASCII text: header names, file, bundle and asset
// names, setting values. Only A-Z fold, so the result never depends on the process's locale and the bytes
// of UTF-8 text pass unchanged.
#include <string>
#include <string_view>

namespace Engine::Ascii {

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string Lowered(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The text without the leading and trailing characters of `blanks` (spaces and tabs unless given).
constexpr std::string_view Trim(std::string_view text, std::string_view blanks = " \t") {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace Engine::Ascii
