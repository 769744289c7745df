/*
 * Checks how log arguments become text, both through numbered placeholders and as single objects,
 * and how broken formats are reported.
 */
#include "core/LogFormat.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/HlVector2.h"
#include "engine/Errors.h"

namespace HarlGame::Core {
namespace {

// Has no text form of its own, so it is formatted as its number.
enum class Channel { Plain = 3, Loud = 7 };

struct Named {
  std::string ToString() const { return "named"; }
};

TEST(LogFormat, EveryKindOfArgumentHasItsTextForm) {
  const std::string text = "str";
  const char* nullText = nullptr;
  const std::shared_ptr<HlVector2> absent;
  const auto vector = std::make_unique<HlVector2>(0.5f, -2.0f);
  Named named;
  struct Case {
    std::string actual;
    const char* expected;
  };
  // Null strings and empty pointers give empty text here, and other pointers show the object they
  // point to. Doubled braces stand for one literal brace, and ">3" pads 5 on the left to three
  // characters.
  const Case cases[] = {
      {FormatComposite("{0}|{1}|{2}", 7, -1.25, 3u), "7|-1.25|3"},
      {FormatComposite("{0} {1}", true, false), "True False"},
      {FormatComposite("{0} {1} {2}", text, std::string_view("view"), "literal"), "str view literal"},
      {FormatComposite("[{0}]", nullText), "[]"},
      {FormatComposite("{0}", HlVector2(3.0f, 4.0f)), "(3, 4)"},
      {FormatComposite("{0} [{1}]", vector, absent), "(0.5, -2) []"},
      {FormatComposite("{0} {1}", &named, Channel::Loud), "named 7"},
      {FormatComposite("{1}-{0}-{1}", 'a', 'b'), "b-a-b"},
      {FormatComposite("{{{0}}} {0:>3}", 5), "{5}   5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// A single string is not parsed, so its braces stay as they are. A null object reads "<Null>"
// here, unlike the empty text it gives inside a format.
TEST(LogFormat, ObjectTextKeepsStringsAndNamesAbsentObjects) {
  const std::shared_ptr<Named> absent;
  const Named* nullNamed = nullptr;
  EXPECT_EQ(ObjectText("a {0} }{"), "a {0} }{");
  EXPECT_EQ(ObjectText(nullptr), "<Null>");
  EXPECT_EQ(ObjectText(absent), "<Null>");
  EXPECT_EQ(ObjectText(nullNamed), "<Null>");
  EXPECT_EQ(ObjectText(Named{}), "named");
  EXPECT_EQ(ObjectText(2.5f), "2.5");
}

// With one argument only index 0 exists, so "{1}" fails like the formats with unbalanced braces or
// an unknown specifier. The message must contain the format so that the faulty call can be found.
TEST(LogFormat, MalformedFormatsRaiseNamingTheFormat) {
  for (const char* format : {"{1}", "{", "}", "{0:q}"}) {
    try {
      FormatComposite(format, 1);
      ADD_FAILURE() << "no error for " << format;
    } catch (const Engine::ArgumentError& error) {
      EXPECT_NE(std::string(error.what()).find(format), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace HarlGame::Core
