/*
 * Checks the settings that AppConst keeps as static fields, together with the table that describes
 * them and the ways to write them: text by name, a "Field=Value" string, a JSON object or a typed
 * value. All of these change the same process-wide state, so the fixture copies the values before
 * each test and writes them back afterwards. Rejected input arrives as an ArgumentError, and the
 * tests compare its exact text.
 */
#include "core/AppConst.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Errors.h"

namespace HarlGame {
namespace {

// Restores every field after each test.
class AppConstTest : public ::testing::Test {
 protected:
  // Saves through the field table, so a static member that is not listed there would not be
  // restored.
  void SetUp() override {
    for (const auto& field : AppConst::Fields()) m_saved.push_back(field.Get());
  }
  void TearDown() override {
    // Saved values are matched to fields by index, which relies on the table keeping its order
    // between SetUp and TearDown.
    for (std::size_t i = 0; i < m_saved.size(); ++i) AppConst::Fields()[i].Set(m_saved[i]);
  }

  // Turns a thrown ArgumentError into its text. A call that throws nothing yields "(no error)",
  // which then shows up in the failed comparison; an exception of another type passes through and
  // fails the test.
  static std::string ErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const Engine::ArgumentError& error) {
      return error.what();
    }
    return "(no error)";
  }

  std::vector<AppConstValue> m_saved;
};

TEST_F(AppConstTest, FieldTableListsEveryFieldInOrderWithItsDefault) {
  const std::vector<std::pair<std::string, AppConstValue>> expected = {
      {"EditorMode", true},
      {"LoadAsync", true},
      {"AppName", std::string("src")},
      {"FrameworkRoot", std::string()},
      {"ChannelId", std::string("0")},
      {"PlatformId", std::string("velka_union")},
      {"IsResUpdate", true},
      {"RequestUpdateUrl", std::string(AppConstDefaults::RequestUpdateUrl)},
      {"ResUpdateUrl", std::string(AppConstDefaults::ResUpdateUrl)},
      {"ClientUpdateUrl", std::string(AppConstDefaults::ClientUpdateUrl)},
      {"ResVersion", std::string("1.1.0.4")},
      {"ExtName", std::string(".abd")},
      {"SrcDir", std::string("src")},
      {"ResDir", std::string("res")},
      {"AssetDir", std::string("StreamingAssets")},
      {"LuaTempDir", std::string("Lua/")},
      {"LuaBundleMode", false},
      {"UserId", std::string()},
      {"SocketPort", 0},
      {"SocketAddress", std::string()},
      {"timeout", 5000},
      {"heartbeat", 10000},
      {"IsScriptEncrypt", true},
      {"IsResEncrypt", true},
      {"IsABNameEncrypt", true},
      {"xxteaKey", std::string(AppConstDefaults::XxteaKey)},
      {"xxteaSign", std::string(AppConstDefaults::XxteaSign)},
      {"pauseBattle", false},
      {"banshu", false},
      {"MiniGameId", 0},
      {"PackageMiniGameId", 0},
      {"DefaultMiniGameId", 0},
  };
  const auto fields = AppConst::Fields();
  // A fatal check, because the loop indexes both lists up to the size of one of them.
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Name(), expected[i].first);
    EXPECT_EQ(fields[i].Get(), expected[i].second) << expected[i].first;
  }
  // The table check compares these two with the same constants they are initialised from, so only
  // the lengths here would reveal a badly sized default. XXTEA works with a 128-bit key, which is
  // 16 bytes.
  EXPECT_EQ(AppConst::xxteaKey.size(), 16u);
  EXPECT_EQ(AppConst::xxteaSign.size(), 8u);
}

// The argument is assigned in effect, not just used to turn the mode off: passing true brings it
// back.
TEST_F(AppConstTest, InitTurnsEditorModeOffOutsideTheWindowsEditor) {
  EXPECT_TRUE(AppConst::EditorMode);
  AppConst::Init(false);
  EXPECT_FALSE(AppConst::EditorMode);
  AppConst::Init(true);
  EXPECT_TRUE(AppConst::EditorMode);
}

// The kind of the field decides how the text is read. Bools ignore case, ints may be negative, and
// strings are taken as they are, including an empty one.
TEST_F(AppConstTest, SetFieldParsesTheTextByTheFieldKind) {
  AppConst::SetField("heartbeat", "2000");
  AppConst::SetField("SocketPort", "-1");
  AppConst::SetField("IsResEncrypt", "False");
  AppConst::SetField("LuaBundleMode", "TRUE");
  AppConst::SetField("SocketAddress", "::1");
  AppConst::SetField("UserId", "");
  EXPECT_EQ(AppConst::heartbeat, 2000);
  EXPECT_EQ(AppConst::SocketPort, -1);
  EXPECT_FALSE(AppConst::IsResEncrypt);
  EXPECT_TRUE(AppConst::LuaBundleMode);
  EXPECT_EQ(AppConst::SocketAddress, "::1");
  EXPECT_EQ(AppConst::UserId, "");
  // Reading through the table gives the new value, so table entries refer to the static fields and
  // hold no copy of their own.
  EXPECT_EQ(AppConst::FindField("heartbeat")->Get(), AppConstValue(2000));
}

TEST_F(AppConstTest, SetFieldRejectsUnknownNamesAndMalformedValues) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  // Names are case-sensitive, and the whole text must form the number, so "12x" is refused instead
  // of being read as 12. 2147483648 is one above the largest 32-bit int. An empty text is an error
  // for an int, though it is valid for a string field.
  const Case cases[] = {
      {"Heartbeat", "1", "unknown AppConst field \"Heartbeat\""},
      {"heartbeat", "abc", "AppConst field \"heartbeat\" expects an int, got \"abc\""},
      {"heartbeat", "12x", "AppConst field \"heartbeat\" expects an int, got \"12x\""},
      {"heartbeat", "", "AppConst field \"heartbeat\" expects an int, got \"\""},
      {"timeout", "2147483648", "AppConst field \"timeout\" expects an int, got \"2147483648\""},
      {"IsResUpdate", "yes", "AppConst field \"IsResUpdate\" expects a bool, got \"yes\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { AppConst::SetField(c.name, c.text); }), c.error);
  }
  EXPECT_EQ(AppConst::heartbeat, 10000);
  EXPECT_EQ(AppConst::timeout, 5000);
  EXPECT_TRUE(AppConst::IsResUpdate);
  // Set takes a value that already has a type and does not parse, so the string "1" is refused for
  // an int field even though SetField would accept that text.
  EXPECT_EQ(ErrorOf([] { AppConst::FindField("timeout")->Set(std::string("1")); }),
            "AppConst field \"timeout\" expects an int, got string value");
}

TEST_F(AppConstTest, AssignmentSplitsAtTheFirstEquals) {
  AppConst::SetFieldAssignment("timeout=7000");
  // Only the first equals sign separates, so the value keeps the second one and becomes "a=b".
  AppConst::SetFieldAssignment("UserId=a=b");
  EXPECT_EQ(AppConst::timeout, 7000);
  EXPECT_EQ(AppConst::UserId, "a=b");
  EXPECT_EQ(ErrorOf([] { AppConst::SetFieldAssignment("timeout"); }),
            "AppConst setting \"timeout\" is not of the form Field=Value");
}

// The whole object is checked before anything is written. If values were stored while checking,
// the valid "AppName" in each bad case would already have changed when the error is thrown.
TEST_F(AppConstTest, JsonObjectSetsAllFieldsOrNone) {
  AppConst::SetFields(
      nlohmann::json{{"heartbeat", 3000}, {"IsABNameEncrypt", false}, {"ResVersion", "2.0.0.1"}});
  EXPECT_EQ(AppConst::heartbeat, 3000);
  EXPECT_FALSE(AppConst::IsABNameEncrypt);
  EXPECT_EQ(AppConst::ResVersion, "2.0.0.1");

  struct Case {
    nlohmann::json settings;
    const char* error;
  };
  // nlohmann reads a braced list as an object when every entry is a pair starting with a string;
  // the last case therefore asks for an array explicitly. JSON values are not converted: "5", 1.5
  // and a 1 for a bool are all refused.
  const Case cases[] = {
      {{{"AppName", "changed"}, {"nope", 1}}, "unknown AppConst field \"nope\""},
      {{{"AppName", "changed"}, {"heartbeat", "5"}},
       "AppConst field \"heartbeat\" expects an int, got string \"5\""},
      {{{"AppName", "changed"}, {"heartbeat", 1.5}},
       "AppConst field \"heartbeat\" expects an int, got number 1.5"},
      {{{"AppName", "changed"}, {"heartbeat", 2147483648LL}},
       "AppConst field \"heartbeat\" expects an int, got number 2147483648"},
      {{{"AppName", "changed"}, {"heartbeat", -2147483649LL}},
       "AppConst field \"heartbeat\" expects an int, got number -2147483649"},
      {{{"AppName", "changed"}, {"EditorMode", 1}},
       "AppConst field \"EditorMode\" expects a bool, got number 1"},
      {{{"AppName", "changed"}, {"UserId", nullptr}},
       "AppConst field \"UserId\" expects a string, got null null"},
      {nlohmann::json::array({1}), "AppConst settings must be a JSON object, got array"},
  };
  // Members are visited in key order, so "AppName" is always checked before the bad member.
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { AppConst::SetFields(c.settings); }), c.error);
    EXPECT_EQ(AppConst::AppName, "src") << "a rejected object changed a field";
  }
  AppConst::SetFields(nlohmann::json{{"SocketPort", -2147483648LL}});
  // The lowest int is still accepted. It is written as a subtraction because 2147483648 alone does
  // not fit an int, which would give the literal a wider type.
  EXPECT_EQ(AppConst::SocketPort, -2147483647 - 1);
}

}  // namespace
}  // namespace HarlGame
