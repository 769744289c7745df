// The version comparison and the reading of the version document, as pure functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/GameResDownload.h"
#include "update/VersionInfo.h"

namespace {

using HarlGame::GameResDownload;
using HarlGame::VersionInfoError;

TEST(CompareResVersion, ScansEveryPartOfTheFirstInsteadOfComparingInOrder) {
  struct Case {
    const char* v1;
    const char* v2;
    bool newer;
  };
  // 0.9.9 and 1.0.0 each count as newer than the other, so the result is not an ordering and
  // cannot be used to sort. Parts compare as numbers: 10 beats 9 and 007 equals 7.
  const std::vector<Case> cases{
      {"1.1.0.5", "1.1.0.4", true}, {"1.1.0.4", "1.1.0.4", false}, {"1.0.9.9", "1.1.0.4", true},
      {"1.2", "1.1.0.4", true},     {"1.0.5", "2.0.0", true},      {"1.1", "1.1.0.4", false},
      {"0.9.9", "1.0.0", true},     {"1.0.0", "0.9.9", true},      {"10", "9", true},
      {"-1.0", "0.0", false},       {"007", "7", false},           {"2147483647", "2147483646", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GameResDownload::compareResVersion(c.v1, c.v2), c.newer) << c.v1 << " against " << c.v2;
  }
}

TEST(CompareResVersion, FailsOnTextThatIsNotDecimalPartsOrRunsOutFirst) {
  struct Case {
    const char* v1;
    const char* v2;
  };
  const std::vector<Case> cases{
      {"1.1.0.4", "1.1"}, {"1.1.0.x", "1.1.0.4"}, {"", "1.0"},     {"1..0", "1.0.0"}, {"1.0 ", "1.0"},
      {"+1.0", "1.0"},    {"2147483648", "1"},    {"1.0", "1.0x"}, {"0x10", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(GameResDownload::compareResVersion(c.v1, c.v2), VersionInfoError)
        << c.v1 << " against " << c.v2;
  }
  // A first part that decides ends the scan before a bad part of either text is read.
  EXPECT_TRUE(GameResDownload::compareResVersion("2.x", "1.y"));
}

TEST(ParseVersionInfo, ReadsTheSixMembersOfAValidDocument) {
  const auto info = HarlGame::ParseVersionInfo(R"({"code": 0, "extra": [1], "data": {"isUpdateClient": 1,
      "isUpdateRes": 0, "version": "1.0.2", "clientUrl": "http://h/c.apk", "resUrl": "http://h/res/",
      "resVersion": "1.1.0.5", "notes": "ignored"}})");
  EXPECT_EQ(info.code, 0);
  ASSERT_TRUE(info.data.has_value());
  EXPECT_EQ(info.data->isUpdateClient, 1);
  EXPECT_EQ(info.data->isUpdateRes, 0);
  EXPECT_EQ(info.data->version, "1.0.2");
  EXPECT_EQ(info.data->clientUrl, "http://h/c.apk");
  EXPECT_EQ(info.data->resUrl, "http://h/res/");
  EXPECT_EQ(info.data->resVersion, "1.1.0.5");

  // With a nonzero code, data is neither checked nor filled in, so even a string in its place is
  // accepted.
  const auto error = HarlGame::ParseVersionInfo(R"({"code": 3, "data": "not looked at"})");
  EXPECT_EQ(error.code, 3);
  EXPECT_FALSE(error.data.has_value());
}

TEST(ParseVersionInfo, RefusesMissingOrMistypedMembers) {
  // Five of the six members without their braces, so a document can leave resVersion out or add it
  // with a right or wrong type.
  const std::string data =
      R"("isUpdateClient": 0, "isUpdateRes": 1, "version": "1", "clientUrl": "", "resUrl": "")";
  const std::vector<std::string> documents{
      "",
      "[0]",
      R"({"code": 0, "data": {)" + data + "}}",  // no resVersion
      R"({"data": {)" + data + R"(, "resVersion": "1"}})",
      R"({"code": 0.0, "data": {)" + data + R"(, "resVersion": "1"}})",
      R"({"code": 4294967296})",
      R"({"code": 0, "data": [])",
      R"({"code": 0, "data": {)" + data + R"(, "resVersion": 1}})",
      R"({"code": 0, "data": {"isUpdateClient": true, "isUpdateRes": 1, "version": "1", "clientUrl": "",
          "resUrl": "", "resVersion": "1"}})",
      R"({"code": 0, "data": {"isUpdateClient": 0, "isUpdateRes": 1, "version": "1", "clientUrl": "",
          "resUrl": "", "resVersion": "1"})",  // cut short
      "{\"code\": 0, \"data\": {\"isUpdateClient\": 0, \"isUpdateRes\": 1, \"version\": \"\xff\", "
      "\"clientUrl\": \"\", "
      "\"resUrl\": \"\", \"resVersion\": \"1\"}}",  // not UTF-8
  };
  for (const auto& document : documents) {
    EXPECT_THROW(HarlGame::ParseVersionInfo(document), VersionInfoError) << document;
  }
}

// A hostile document cannot crash the reader or flood the log: nesting is bounded, and an error shows an
// excerpt of the wrong value, not the value.
TEST(ParseVersionInfo, BoundsTheNestingItAcceptsAndWhatAnErrorShows) {
  // A reader that recursed once per bracket could exhaust the stack here, so the limit has to
  // apply while parsing.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string hugeText(200000, 'x');
  // The excerpt is cut from the JSON text, quotes included: the opening quote and 119 letters make
  // 120 characters, and 200000 letters with two quotes make 200002 bytes.
  const struct {
    std::string document;
    std::string error;
  } cases[] = {
      {R"({"code": )" + deep + "}", "version document: nested deeper than 32"},
      {R"({"code": 0, "data": {"more": )" + deep + "}}", "version document: nested deeper than 32"},
      {R"({"code": ")" + hugeText + R"("})",
       "version document: 'code' is not a 32-bit integer: \"" + std::string(119, 'x') + "... (200002 bytes)"},
  };
  for (const auto& c : cases) {
    try {
      HarlGame::ParseVersionInfo(c.document);
      ADD_FAILURE() << "no error for " << HarlGame::Excerpt(c.document);
    } catch (const VersionInfoError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  // The outer object is one level and the arrays are 31, which is exactly the accepted 32.
  EXPECT_NO_THROW(HarlGame::ParseVersionInfo(R"({"code": 1, "data": )" + std::string(31, '[') +
                                             std::string(31, ']') + "}"));
}

}  // namespace
