/*
 * Checks how text becomes vertices, from a font face through the generator to the glyph atlas. The
 * generator tests fill a settings struct, call Populate, and read back the vertices, lines,
 * characters and sizes of that one call. They reuse one generator within a test, so what is read
 * belongs to the latest Populate and has to be checked before the next. Vertices come in fours,
 * one quad per UTF-16 unit of the displayed text, and the helpers at the top turn a unit index
 * into its vertices. The glyph atlas is shared by the whole process, so its test compares counts
 * instead of expecting a fixed number.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"

namespace {

using Engine::TextGenerationSettings;
using Engine::TextGenerator;
using Engine::UI::UIVertex;

// With this pivot the rectangle spans y from 0 down to minus its height: extents of {200, 100} put
// the bottom edge at -100. Fields not set here keep their defaults, and tests change single ones
// on the returned copy.
TextGenerationSettings Settings(glm::vec2 extents, int size = 20) {
  TextGenerationSettings s;
  s.fontSize = size;
  s.generationExtents = extents;
  s.pivot = {0, 1};  // the origin at the upper left: x grows along the line, lines go down
  return s;
}

// The lowest x and the baseline-ish y of quad `q`.
glm::vec2 LowerLeft(const TextGenerator& g, int q) {
  // Quad 2 starts at vertex 8. Within a quad vertex 0 is the lower left, 1 the upper left, 2 the
  // upper right and 3 the lower right; the height, width and slant measures below depend on that
  // order.
  return glm::vec2(g.verts()[static_cast<std::size_t>(q) * 4].position);
}
// True when all four corners coincide exactly. Units without a glyph still get such a quad, which
// keeps quad index and unit index equal.
bool Degenerate(const TextGenerator& g, int q) {
  const auto& v = g.verts();
  const std::size_t i = static_cast<std::size_t>(q) * 4;
  return v[i].position == v[i + 1].position && v[i].position == v[i + 2].position &&
         v[i].position == v[i + 3].position;
}

// A face opened from its file reads the same glyphs as one opened from the file's bytes, in a face of a
// collection past the first too; a missing file and a file that is no font are refused with their reason.
TEST(FontFaceTest, AFileFaceRendersAsItsBytesAndUnusableFilesAreRefused) {
  using Engine::UI::FontFace;
  // The default font has to be a collection: faces 0 and 1 must open and hold all four characters
  // tested, and face 7 must not exist.
  const std::string path = FontFace::DefaultPath();
  std::ifstream in(path, std::ios::binary);
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
  for (const int faceIndex : {0, 1}) {
    SCOPED_TRACE(faceIndex);
    const auto fromFile = FontFace::FromFile(path, faceIndex);
    const auto fromBytes = FontFace::FromBytes(bytes, faceIndex);
    EXPECT_EQ(fromFile->LineHeight(24), fromBytes->LineHeight(24));
    for (const char32_t c : {U'A', U'g', U'登', U'录'}) {
      const std::uint32_t glyph = fromFile->GlyphIndex(c);
      // Index 0 is a font's missing glyph. Without this check both faces could agree on the empty
      // box and the comparison would prove nothing.
      ASSERT_NE(glyph, 0u);
      ASSERT_EQ(glyph, fromBytes->GlyphIndex(c));
      for (const bool bold : {false, true}) {
        const auto a = fromFile->Render(glyph, 24, bold);
        const auto b = fromBytes->Render(glyph, 24, bold);
        EXPECT_EQ(a.coverage, b.coverage);
        EXPECT_EQ(a.metrics.advance, b.metrics.advance);
        EXPECT_EQ(a.metrics.bearingY, b.metrics.bearingY);
      }
    }
  }
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() / ("harl-font-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // face is opened.
  std::ofstream(folder / "notes.ttf") << "not a font";
  const struct {
    std::string path;
    int faceIndex;
    const char* reason;
  } refused[] = {
      {(folder / "missing.ttf").string(), 0, "cannot be read"},
      {(folder / "notes.ttf").string(), 0, "cannot be opened (face 0)"},
      {path, 7, "cannot be opened (face 7)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    try {
      FontFace::FromFile(c.path, c.faceIndex);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "opened";
    } catch (const Engine::ArgumentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // The checks in the loop are non-fatal, so a wrong reason in one case still lets the others run
  // and the folder be removed.
  std::filesystem::remove_all(folder);
}

TEST(TextGeneratorTest, OneQuadPerUtf16UnitOfTheDisplayedText) {
  struct Case {
    const char* text;
    int quads;
  };
  // Tags that are understood take no quads, while a quad tag counts as one: x, the quad and y make
  // 3. Line feeds and spaces count too, and an unknown tag counts with its brackets, 9 units for
  // <notatag>.
  const Case cases[] = {
      {"Hello", 5},
      {"Hello world", 11},
      {"登录 Login", 8},
      {"a\nb", 3},
      {"<color=#ff0000>红</color>色", 2},
      {"<b>B</b><i>I</i><size=30>S</size>", 3},
      {"x<quad name=star size=20 width=1.5/>y", 3},
      {"𠀀!", 3},  // a character outside the basic plane is two units
      {"<notatag>", 9},
      {"</b>", 4},  // a closing tag without its opening is text
      {"", 0},
  };
  TextGenerator generator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(generator.Populate(c.text, Settings({1000, 200})));
    EXPECT_EQ(generator.verts().size(), static_cast<std::size_t>(c.quads) * 4);
  }
  generator.Populate("a b", Settings({1000, 200}));
  EXPECT_FALSE(Degenerate(generator, 0));
  EXPECT_TRUE(Degenerate(generator, 1));  // a space has no glyph: a quad of zero size at its pen
  generator.Populate("𠀀", Settings({1000, 200}));
  // Quad 1 belongs to the second half of the surrogate pair and has no size.
  EXPECT_TRUE(Degenerate(generator, 1));
}

TEST(TextGeneratorTest, WrapsEnglishAtSpacesAndChineseBetweenCharacters) {
  TextGenerator generator;
  TextGenerationSettings s = Settings({120, 400});
  generator.Populate("one two three four", s);
  // Without at least one wrap the loop below would see only the line at index 0 and pass without
  // testing anything.
  ASSERT_GE(generator.lines().size(), 2u);
  // Every line starts with a word, never inside one.
  const std::string text = "one two three four";
  for (const auto& line : generator.lines()) {
    const int start = line.startCharIdx;
    // The text is ASCII without tags, so a unit index is also a byte index. The space stays at the
    // end of the line before: a line that starts with "three" has index 8, and text[7] is the
    // space.
    EXPECT_TRUE(start == 0 || text[static_cast<std::size_t>(start) - 1] == ' ') << start;
    EXPECT_EQ(LowerLeft(generator, start).x < 5.0f, true);
  }

  generator.Populate("中文换行测试中文换行测试", s);  // 12 characters of about 20 pixels
  ASSERT_GE(generator.lines().size(), 2u);
  // The start index of the second line is the number of characters on the first. 120 pixels at
  // about 20 each allow six; the lower bound leaves room for a font with wider advances.
  const int perLine = generator.lines()[1].startCharIdx;
  EXPECT_GE(perLine, 4);
  EXPECT_LE(perLine, 6);
  // The second line is one line height lower.
  EXPECT_LT(LowerLeft(generator, perLine).y, LowerLeft(generator, 0).y - 15.0f);

  // No line starts with a closing mark.
  generator.Populate("中文换行测，试中文", Settings({100, 400}));
  // 100 pixels hold about five characters, and the comma is the sixth, so a plain cut by width
  // would put it first on the second line.
  for (const auto& line : generator.lines()) {
    EXPECT_NE(std::u16string(u"中文换行测，试中文")[static_cast<std::size_t>(line.startCharIdx)], u'，');
  }

  // Without wrapping only line feeds start lines, so the same 120 pixels now give one line, and
  // two feeds in a row give an empty line between.
  s.horizontalOverflow = Engine::HorizontalWrapMode::Overflow;
  generator.Populate("one two three four", s);
  EXPECT_EQ(generator.lines().size(), 1u);
  generator.Populate("a\n\nb", s);
  EXPECT_EQ(generator.lines().size(), 3u);
}

TEST(TextGeneratorTest, CharacterPositionsStandWhereACaretWouldAndEndAfterTheText) {
  TextGenerator generator;
  generator.Populate("ab\ncd", Settings({1000, 200}));
  const auto& chars = generator.characters();
  const auto& lines = generator.lines();
  ASSERT_EQ(chars.size(), 6u);  // five units and the end
  ASSERT_EQ(lines.size(), 2u);
  // A cursor position is the top of its line, not the baseline, and x counts from the line's
  // start.
  EXPECT_EQ(chars[0].cursorPos, glm::vec2(0, lines[0].topY));
  EXPECT_FLOAT_EQ(chars[1].cursorPos.x, chars[0].charWidth);
  EXPECT_EQ(chars[3].cursorPos, glm::vec2(0, lines[1].topY));  // "c" starts the second line
  EXPECT_FLOAT_EQ(chars[5].cursorPos.x, chars[4].cursorPos.x + chars[4].charWidth);
  EXPECT_EQ(chars[5].cursorPos.y, lines[1].topY);
  // After a closing line feed the end is at the start of the empty last line; an empty text has it alone.
  generator.Populate("ab\n", Settings({1000, 200}));
  // Three units and the end: the line feed has an entry of its own.
  ASSERT_EQ(generator.characters().size(), 4u);
  EXPECT_EQ(generator.characters().back().cursorPos, glm::vec2(0, generator.lines().back().topY));
  generator.Populate("", Settings({1000, 200}));
  ASSERT_EQ(generator.characters().size(), 1u);
  EXPECT_EQ(generator.characters()[0].cursorPos.x, 0);
}

TEST(TextGeneratorTest, EveryRichTextTagChangesWhatItCovers) {
  TextGenerator generator;
  const auto s = Settings({1000, 200});
  generator.Populate("<color=#00ff0080>g</color><color=red>r</color>w", s);
  // Vertex colours are packed with red in the lowest byte and alpha in the highest, so #00ff0080
  // becomes 0x8000ff00.
  EXPECT_EQ(generator.verts()[0].color, 0x8000ff00u);
  EXPECT_EQ(generator.verts()[4].color, 0xff0000ffu);
  EXPECT_EQ(generator.verts()[8].color, 0xffffffffu);

  generator.Populate("H<size=40>H</size>H", s);
  const auto height = [&](int q) {
    return generator.verts()[static_cast<std::size_t>(q) * 4 + 1].position.y -
           generator.verts()[q * 4].position.y;
  };
  // Size 40 against the 20 of the settings, with slack of two pixels. The third H shows that the
  // closing tag restores the old size.
  EXPECT_NEAR(height(1), 2.0f * height(0), 2.0f);
  EXPECT_NEAR(height(2), height(0), 0.5f);

  generator.Populate("l<b>l</b>", s);
  const auto width = [&](int q) {
    return generator.verts()[static_cast<std::size_t>(q) * 4 + 3].position.x -
           generator.verts()[q * 4].position.x;
  };
  EXPECT_GT(width(1), width(0));

  generator.Populate("I<i>I</i>", s);
  const auto slant = [&](int q) {
    return generator.verts()[static_cast<std::size_t>(q) * 4 + 1].position.x -
           generator.verts()[q * 4].position.x;
  };
  // The slant is how far the upper left corner lies to the right of the lower left one: none in
  // upright text.
  EXPECT_EQ(slant(0), 0.0f);
  EXPECT_GT(slant(1), 1.0f);

  generator.Populate("a<quad name=coin size=24 width=2/>b", s);
  // The tag is the second unit, so its vertices start at 4. Its width is a factor of its size: 24
  // * 2 = 48 across, 24 high. The pointer is read before another Populate can replace the
  // vertices.
  const UIVertex* quad = &generator.verts()[4];
  EXPECT_FLOAT_EQ(quad[2].position.x - quad[0].position.x, 48.0f);
  EXPECT_FLOAT_EQ(quad[2].position.y - quad[0].position.y, 24.0f);
  EXPECT_EQ(quad[0].uv0, glm::vec2(0.0f));  // the empty texel: nothing is drawn there
  EXPECT_EQ(quad[2].uv0, glm::vec2(0.0f));
  EXPECT_GE(LowerLeft(generator, 2).x, quad[2].position.x);

  Engine::Color parsed;
  // Eight hex digits are read as red, green, blue and alpha in that order. Four digits and a name
  // outside the known ones are refused.
  EXPECT_TRUE(Engine::UI::ParseColorValue("#10203040", parsed));
  EXPECT_EQ(parsed, Engine::Color::FromBytes(0x10, 0x20, 0x30, 0x40));
  EXPECT_FALSE(Engine::UI::ParseColorValue("#1020", parsed));
  EXPECT_FALSE(Engine::UI::ParseColorValue("chartreuse", parsed));
}

TEST(TextGeneratorTest, AlignmentBestFitAndTruncation) {
  TextGenerator generator;
  TextGenerationSettings s = Settings({200, 100});
  s.textAnchor = Engine::TextAnchor::UpperRight;
  generator.Populate("ab", s);
  // The upper right vertex of "b", the last letter. The slack covers the gap a glyph leaves at the
  // end of its advance.
  const float right = generator.verts()[4 + 2].position.x;
  EXPECT_NEAR(right, 200.0f, 3.0f);
  s.textAnchor = Engine::TextAnchor::LowerCenter;
  generator.Populate("ab", s);
  EXPECT_NEAR(generator.verts()[0].position.y, -100.0f, 8.0f);  // the line sits at the bottom

  s.textAnchor = Engine::TextAnchor::UpperLeft;
  s.resizeTextForBestFit = true;
  s.resizeTextMinSize = 8;
  s.resizeTextMaxSize = 60;
  // Without wrapping the ten letters stay on one line, so the width of 200 limits the size.
  s.horizontalOverflow = Engine::HorizontalWrapMode::Overflow;
  generator.Populate("WWWWWWWWWW", s);
  const int fitted = generator.fontSizeUsedForBestFit();
  EXPECT_GT(fitted, 8);
  EXPECT_LE(generator.textSize().x, 200.0f);
  TextGenerationSettings larger = s;
  larger.resizeTextForBestFit = false;
  // One size more has to be too wide. Together with the check above this shows the search stopped
  // at the largest fitting size and not merely at one that fits.
  larger.fontSize = fitted + 1;
  generator.Populate("WWWWWWWWWW", larger);
  EXPECT_GT(generator.textSize().x, 200.0f);  // the largest size that fits
  generator.Populate("W", s);
  EXPECT_GT(generator.fontSizeUsedForBestFit(), fitted);
  s.horizontalOverflow = Engine::HorizontalWrapMode::Wrap;

  s.resizeTextForBestFit = false;
  // Four lines at size 20 need more than 50 pixels of height. The text has 7 units, four digits
  // and three line feeds, and with vertical overflow all of them count as visible.
  s.generationExtents = {200, 50};
  generator.Populate("1\n2\n3\n4", s);
  EXPECT_LT(generator.characterCountVisible(), 7);  // the lines below the rectangle are not drawn
  s.verticalOverflow = Engine::VerticalWrapMode::Overflow;
  generator.Populate("1\n2\n3\n4", s);
  EXPECT_EQ(generator.characterCountVisible(), 7);
}

TEST(TextGeneratorTest, TheAtlasKeepsGlyphsForLaterTexts) {
  auto& atlas = Engine::UI::GlyphAtlas::Shared();
  TextGenerator generator;
  const auto s = Settings({2000, 200}, 23);
  generator.Populate("重复的字重复的字", s);
  // Taken after the first text, so glyphs that earlier tests left in the atlas don't matter. The
  // second text has the same four characters at the same size in another order and must add none.
  const auto rasterised = atlas.RasterisedCount();
  generator.Populate("字的复重", s);
  EXPECT_EQ(atlas.RasterisedCount(), rasterised);
  // Two quads of the same character share their texture coordinates.
  generator.Populate("字字", s);
  EXPECT_EQ(generator.verts()[0].uv0, generator.verts()[4].uv0);
  // Opposite corners of one quad differ, so the equality above is about a real glyph area and not
  // two quads on the empty texel.
  EXPECT_NE(generator.verts()[0].uv0, generator.verts()[2].uv0);
}

}  // namespace
