// The one helper for case-insensitive comparison, lower-casing and trimming.
#include "engine/AsciiText.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine::Ascii;

TEST(AsciiTextTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(Lowered("Model/BATTLE/Unit01.ABD"), "model/battle/unit01.abd");
  EXPECT_EQ(Lowered("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // "ÉTé": the bytes of UTF-8 letters stay
  EXPECT_TRUE(EqualsIgnoreCase("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC3\x89", "\xC3\xA9"));
  EXPECT_FALSE(EqualsIgnoreCase("close", "closed"));
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));  // 0x5B and 0x7B differ by the case bit but are not letters
}

TEST(AsciiTextTest, TrimsTheGivenBlanksAtBothEnds) {
  const struct {
    std::string_view text, blanks, trimmed;
  } cases[] = {
      {" \tbytes 0-9/10 \t", " \t", "bytes 0-9/10"},
      {"Location: /a\r\n", " \t\r\n", "Location: /a"},
      {"a b", " \t", "a b"},
      {" \t ", " \t", ""},
      {"", " \t", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Trim(c.text, c.blanks), c.trimmed) << c.text;
  EXPECT_EQ(Trim("  x  "), "x");
}

}  // namespace
