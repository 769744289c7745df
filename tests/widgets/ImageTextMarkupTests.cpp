// The brace markup of the rich text: what the record pattern takes, the displayed text, the records and
// their vertex indices (four per UTF-16 unit), and the failing parse.
#include <gtest/gtest.h>

#include <string>

#include "engine/Errors.h"
#include "widgets/ImageTextMarkup.h"

namespace {

using HarlGame::ImageTextMarkup;

TEST(ImageTextMarkupTest, TheExampleLineBecomesColouredTextAndAQuadWithItsIndices) {
  ImageTextMarkup markup;
  markup.ParseText("Hi {3|7|Click|#ff0000|#00ff00|1|x}! {2|5|40|20|0|-4|a}");
  EXPECT_EQ(markup.OutputText(), "Hi <color=#ff0000>Click</color>! <quad name=5 size=20 width=2.0/>");

  ASSERT_EQ(markup.Links().size(), 1u);
  const auto& link = *markup.Links()[0];
  EXPECT_EQ(link.type, 3);
  EXPECT_EQ(link.id, 7);
  EXPECT_EQ(link.content, "Click");
  EXPECT_EQ(link.startIndex, 12);
  EXPECT_EQ(link.endIndex, 31);
  EXPECT_EQ(link.contentColor, "#ff0000");
  EXPECT_EQ(link.underlineColor, (Engine::Color{0, 1, 0, 1}));
  EXPECT_EQ(link.isShowLine, 1);
  EXPECT_EQ(link.ToString(), "type:3 id:7 content:Click startIndex:12 endIndex:31");

  ASSERT_EQ(markup.Images().size(), 1u);
  const auto& image = *markup.Images()[0];
  EXPECT_EQ(image.startIndex, 40);
  EXPECT_EQ(image.id, 5);
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(image.height, 20);
  EXPECT_EQ(image.offsetX, 0);
  EXPECT_EQ(image.offsetY, -4);
  EXPECT_EQ(image.suffix, "a");
  EXPECT_EQ(image.ToString(), "type:2 id:5 width:40 height:20 offsetX:0 offsetY:-4");
  EXPECT_TRUE(markup.Colors().empty());
}

TEST(ImageTextMarkupTest, OnlyAHashAndSixOfZeroToNineCapitalsOrAToFMakeAColour) {
  struct Case {
    const char* field4;
    const char* field5;
    bool contentColor;
    Engine::Color underline;
  };
  const Engine::Color clear = Engine::Color::Clear();
  for (const Case& c : {
           Case{"ff0000", "0", false, clear},               // no "#": the font colour
           Case{"#ff0000", "#0000ff", true, {0, 0, 1, 1}},  // both colours
           Case{"#GGGGGG", "#GGGGGG", true, clear},         // capitals count, but it is no colour to draw
           Case{"#gggggg", "#ffffff80", false, {1, 1, 1, 128 / 255.0f}},  // lower case only up to f
           Case{"#fff", "-1", false, clear},                              // three digits are too few
       }) {
    ImageTextMarkup markup;
    markup.ParseText(std::string("{3|1|go|") + c.field4 + "|" + c.field5 + "|1|x}");
    ASSERT_EQ(markup.Links().size(), 1u) << c.field4;
    const auto& link = *markup.Links()[0];
    EXPECT_EQ(link.contentColor.has_value(), c.contentColor) << c.field4;
    EXPECT_EQ(markup.OutputText(), c.contentColor ? std::string("<color=") + c.field4 + ">go</color>" : "go");
    EXPECT_EQ(link.underlineColor, c.underline) << c.field5;
    const Engine::Color font{0.5f, 0.5f, 0.5f, 1};
    EXPECT_EQ(link.GetUnderlineColor(font), c.underline == clear ? font : c.underline) << c.field5;
  }
}

TEST(ImageTextMarkupTest, ColourRecordsAreShownButNotKeptAndOtherTypesStayAsWritten) {
  ImageTextMarkup markup;
  markup.ParseText("{1|2|smile|a|b|c|d}{4|3|red|#ff0000|x|y|z}{9|0|w|w|w|w|w}{4|3|plain|none|x|y|z}");
  EXPECT_EQ(markup.OutputText(), "{1|2|smile|a|b|c|d}<color=#ff0000>red</color>{9|0|w|w|w|w|w}plain");
  EXPECT_TRUE(markup.Colors().empty());
  EXPECT_TRUE(markup.Links().empty());
  EXPECT_TRUE(markup.Images().empty());

  markup.ParseText("");
  EXPECT_EQ(markup.OutputText(), "");
  EXPECT_TRUE(markup.Links().empty());
}

// \w is a letter of any script, a number of any kind or "_"; [^\x00-\xff] one character outside Latin-1 at
// either end of the content; spaces and punctuation end it.
TEST(ImageTextMarkupTest, TheWordClassTakesLettersAndNumbersOfAnyScript) {
  struct Case {
    const char* content;
    bool matches;
  };
  for (const Case& c : {Case{"中文链接", true}, Case{"【链接】", true}, Case{"é_9", true}, Case{"x²", true},
                        Case{"Ⅻ", true}, Case{"a b", false}, Case{"a-b", false}, Case{"【】", false},
                        Case{"【【a", false}, Case{"😀ab😀", true}}) {
    ImageTextMarkup markup;
    markup.ParseText(std::string("{3|4|") + c.content + "|#ff0000|0|0|x}");
    EXPECT_EQ(markup.Links().size(), c.matches ? 1u : 0u) << c.content;
  }
}

// Indices and lengths count UTF-16 units: a character outside the basic plane is two glyphs.
TEST(ImageTextMarkupTest, IndicesCountUtf16Units) {
  ImageTextMarkup markup;
  markup.ParseText("😀中{3|1|😀ab|#ff0000|0|1|x}{2|2|10|10|0|0|s}");
  ASSERT_EQ(markup.Links().size(), 1u);
  EXPECT_EQ(markup.Links()[0]->startIndex, 3 * 4);
  EXPECT_EQ(markup.Links()[0]->endIndex, 3 * 4 + 4 * 4 - 1);
  EXPECT_EQ(markup.Links()[0]->content, "😀ab");
  ASSERT_EQ(markup.Images().size(), 1u);
  EXPECT_EQ(markup.Images()[0]->startIndex, (3 + 4) * 4);
}

// Full-width digits are digits to \d and \w, but no decimal integer: such a record fails the whole parse,
// the records before it stay, and the displayed text keeps its previous value.
TEST(ImageTextMarkupTest, AFieldThatIsNoDecimalIntegerFailsTheParse) {
  for (const char* bad : {"{２|1|w|h|0|0|s}", "{2|1|４0|20|0|0|s}", "{2|1|40|#20|0|0|s}",
                          "{3|1|go|c|0|yes|x}", "{2|1|99999999999|20|0|0|s}"}) {
    ImageTextMarkup markup;
    markup.ParseText("before");
    EXPECT_THROW(markup.ParseText(std::string("{3|8|ok|c|0|1|x}{2|9|1|1|0|0|s} ") + bad),
                 Engine::ArgumentError)
        << bad;
    EXPECT_EQ(markup.OutputText(), "before") << bad;
    EXPECT_EQ(markup.Links().size(), 1u) << bad;
    EXPECT_EQ(markup.Images().size(), 1u) << bad;
  }
  // A type the parse does not handle has only its type code read.
  ImageTextMarkup markup;
  markup.ParseText("{1|２|a|b|c|d|e}");
  EXPECT_EQ(markup.OutputText(), "{1|２|a|b|c|d|e}");
  markup.ParseText("{2|1|2147483647|1|-2147483648|-0|s}");
  ASSERT_EQ(markup.Images().size(), 1u);
  EXPECT_EQ(markup.Images()[0]->width, 2147483647);
  EXPECT_EQ(markup.Images()[0]->offsetX, -2147483647 - 1);
  EXPECT_EQ(markup.Images()[0]->offsetY, 0);
}

TEST(ImageTextMarkupTest, ThePlaceholderWidthHasOneDecimalAndGroupsWithoutLocale) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c : {Case{2.0f, "2.0"}, Case{0.25f, "0.2"}, Case{0.75f, "0.8"}, Case{2.25f, "2.2"},
                        Case{0.05f, "0.1"}, Case{1234.56f, "1,234.6"}, Case{999.96f, "1,000.0"},
                        Case{1234567.0f, "1,234,567.0"}, Case{-1234.5f, "-1,234.5"}, Case{100.0f, "100.0"}}) {
    EXPECT_EQ(HarlGame::FormatNumberN1(c.value), c.text) << c.value;
  }
  ImageTextMarkup markup;
  markup.ParseText("{2|3|30|0|0|0|s}{2|4|1|3|0|0|s}");
  EXPECT_EQ(markup.OutputText(), "<quad name=3 size=0 width=0.0/><quad name=4 size=3 width=0.3/>");
}

}  // namespace
