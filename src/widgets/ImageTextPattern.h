#pragma once
// A regular expression of the rich-text markup, matched on UTF-16 text so that every index and length it
// reports counts UTF-16 code units. The dialect is PCRE2's with UTF and Unicode classes: \w is a letter of
// any script, a number of any kind or an underscore; \d a decimal digit of any script (full-width digits
// included); a character class such as [^\x00-\xff] takes one code point, so a character outside the basic
// plane is two units long. Compiled once; matching reuses one match block, so a pattern belongs to one
// thread (the main thread).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace HarlGame {

// One match: where it is and its first groups (an unset group is empty).
struct PatternMatch {
  static constexpr int kMaxGroups = 8;
  std::u16string_view subject;
  std::size_t index = 0;
  std::size_t length = 0;
  std::array<std::size_t, kMaxGroups * 2> spans{};  // start and end of group 0..7
  int groupCount = 0;

  std::u16string_view Group(int group) const;
};

class TextPattern {
 public:
  enum Option : std::uint32_t { None = 0, MultiLine = 1 };
  // Throws Engine::ArgumentError when the expression does not compile.
  TextPattern(std::u16string_view expression, std::uint32_t options);
  ~TextPattern();
  TextPattern(const TextPattern&) = delete;
  TextPattern& operator=(const TextPattern&) = delete;

  // The first match starting at or after `start`; false when there is none. A search from 0 checks the
  // subject (not valid UTF-16: no match); a later start must continue a search of the same subject.
  bool Find(std::u16string_view subject, std::size_t start, PatternMatch& match) const;
  // Whether `subject` contains a match.
  bool IsMatch(std::u16string_view subject) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> m_compiled;
};

}  // namespace HarlGame
