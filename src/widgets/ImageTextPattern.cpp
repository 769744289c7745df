/*
 * Wraps a compiled PCRE2 pattern and hands out its matches as plain offsets. The constructor
 * compiles the expression and makes one match block, which every search overwrites. Find copies
 * the offsets out of that block, so a result outlives the next search, but it still views the
 * subject's text, which must stay alive as long as the result is read.
 */
#include "widgets/ImageTextPattern.h"

// Must be defined before the include; the casts from char16_t below rely on 16-bit units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <string>

#include "engine/Errors.h"

namespace HarlGame {

std::u16string_view PatternMatch::Group(int group) const {
  if (group < 0 || group >= groupCount) return {};
  const std::size_t start = spans[static_cast<std::size_t>(group) * 2];
  const std::size_t end = spans[static_cast<std::size_t>(group) * 2 + 1];
  // An unset start would make substr throw, so such a group reads as empty.
  if (start == PCRE2_UNSET || end < start) return {};
  return subject.substr(start, end - start);
}

struct TextPattern::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  // Both calls accept null, which the members still hold when the constructor throws on a bad
  // expression.
  ~Compiled() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

TextPattern::TextPattern(std::u16string_view expression, std::uint32_t options)
    : m_compiled(std::make_unique<Compiled>()) {
  std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if ((options & MultiLine) != 0) flags |= PCRE2_MULTILINE;
  int error = 0;
  PCRE2_SIZE offset = 0;
  m_compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), flags,
                                   &error, &offset, nullptr);
  if (m_compiled->code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, 256);
    std::string text;
    for (const PCRE2_UCHAR* c = message; *c != 0; ++c) text.push_back(static_cast<char>(*c));
    throw Engine::ArgumentError("regular expression does not compile at " + std::to_string(offset) + ": " +
                                text);
  }
  // Machine code where the platform has it; the interpreter otherwise.
  pcre2_jit_compile(m_compiled->code, PCRE2_JIT_COMPLETE);
  // Sized for all groups of the pattern, so pcre2_match has no cause to return 0, its sign for too
  // small a block.
  m_compiled->data = pcre2_match_data_create_from_pattern(m_compiled->code, nullptr);
}

// Defined here because unique_ptr needs the complete Compiled type to delete it.
TextPattern::~TextPattern() = default;

bool TextPattern::Find(std::u16string_view subject, std::size_t start, PatternMatch& match) const {
  // A search from the start checks that the subject is valid UTF-16 (invalid text has no match); the
  // searches after it go on in the same subject and skip the check, which would cost a pass each time.
  const std::uint32_t flags = start == 0 ? 0 : PCRE2_NO_UTF_CHECK;
  const int result = pcre2_match(m_compiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                 subject.size(), start, flags, m_compiled->data, nullptr);
  // Negative results cover both no match and errors, so a failed search leaves match untouched.
  if (result <= 0) return false;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_compiled->data);
  match.subject = subject;
  match.groupCount =
      std::min<int>(static_cast<int>(pcre2_get_ovector_count(m_compiled->data)), PatternMatch::kMaxGroups);
  // result is one more than the highest group that was set. With a result of 3, groups 3 and up
  // are marked unset, so no stale offsets remain from an earlier match.
  for (int i = 0; i < match.groupCount * 2; ++i) {
    match.spans[static_cast<std::size_t>(i)] =
        i < result * 2 ? ovector[i] : static_cast<std::size_t>(PCRE2_UNSET);
  }
  match.index = ovector[0];
  match.length = ovector[1] - ovector[0];
  return true;
}

bool TextPattern::IsMatch(std::u16string_view subject) const {
  PatternMatch match;
  return Find(subject, 0, match);
}

}  // namespace HarlGame
