/*
 * Tests the static script table that LuaScriptReader fills from archive bytes and serves by path.
 * Archives are built in memory with MakeArchive, read with LoadFromBytes and then looked up. The
 * table and the cipher settings in AppConst are shared by the whole process, so the fixture
 * empties the table around each test and puts the settings back.
 */
#include "lua/LuaScriptReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptArchiveFixtures.h"
#include "core/AppConst.h"
#include "core/AppConstDefaults.h"
#include "lua/ScriptArchiveWriter.h"

namespace {

using HarlGame::AppConst;
using HarlGame::LuaScriptReader;
using ScriptArchiveFixtures::Bytes;
using ScriptArchiveFixtures::ToBytes;

// Packed the way the packing tool does by default.
Bytes MakeArchive(std::vector<HarlGame::ScriptRecord> records, bool encipher = true) {
  // Key and sign are the defaults, so an enciphered archive is readable only while AppConst holds
  // the same values.
  return HarlGame::WriteScriptArchive(
      records, {encipher, HarlGame::AppConstDefaults::XxteaKey, HarlGame::AppConstDefaults::XxteaSign});
}

class LuaScriptReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { LuaScriptReader::luaDict_.clear(); }
  // This also runs after a failed assertion, so a changed key or sign cannot reach the next test.
  void TearDown() override {
    LuaScriptReader::luaDict_.clear();
    AppConst::IsScriptEncrypt = true;
    AppConst::xxteaKey = HarlGame::AppConstDefaults::XxteaKey;
    AppConst::xxteaSign = HarlGame::AppConstDefaults::XxteaSign;
  }
};

TEST_F(LuaScriptReaderTest, LookupIsExactAndCaseSensitive) {
  LuaScriptReader::LoadFromBytes(MakeArchive({{"Main.lua", ToBytes("return 1")}, {"ui/Panel.lua", {}}}));
  EXPECT_EQ(LuaScriptReader::tarFileName, "scripts");
  EXPECT_TRUE(LuaScriptReader::HasFile("Main.lua"));
  EXPECT_TRUE(LuaScriptReader::HasFile("ui/Panel.lua"));
  EXPECT_FALSE(LuaScriptReader::HasFile("main.lua"));
  EXPECT_FALSE(LuaScriptReader::HasFile("ui\\Panel.lua"));
  EXPECT_EQ(LuaScriptReader::GetData("Main.lua"), ToBytes("return 1"));
  // An empty script is an entry without bytes, while an unknown path throws; HasFile tells the two
  // apart beforehand.
  EXPECT_TRUE(LuaScriptReader::GetData("ui/Panel.lua").empty());
  EXPECT_THROW(LuaScriptReader::GetData("main.lua"), Engine::OutOfRangeError);
}

TEST_F(LuaScriptReaderTest, LaterReadAddsAndReplaces) {
  LuaScriptReader::LoadFromBytes(MakeArchive({{"A.lua", ToBytes("a1")}, {"B.lua", ToBytes("b1")}}));
  // B.lua is in both archives and the later content wins; A.lua stays although the second archive
  // lacks it.
  LuaScriptReader::LoadFromBytes(MakeArchive({{"B.lua", ToBytes("b2")}, {"C.lua", ToBytes("c2")}}));
  EXPECT_EQ(LuaScriptReader::luaDict_,
            (HarlGame::ScriptDictionary{
                {"A.lua", ToBytes("a1")}, {"B.lua", ToBytes("b2")}, {"C.lua", ToBytes("c2")}}));
}

TEST_F(LuaScriptReaderTest, CipherSettingsComeFromAppConstAtReadTime) {
  const Bytes enciphered = MakeArchive({{"A.lua", ToBytes("a")}});
  const Bytes plain = MakeArchive({{"P.lua", ToBytes("p")}}, false);

  AppConst::IsScriptEncrypt = false;  // no marker check: the enciphered bytes are no LZMA stream
  EXPECT_THROW(LuaScriptReader::LoadFromBytes(enciphered), HarlGame::ScriptArchiveError);
  LuaScriptReader::LoadFromBytes(plain);
  EXPECT_TRUE(LuaScriptReader::HasFile("P.lua"));

  AppConst::IsScriptEncrypt = true;
  // The sign still matches, so the bytes are deciphered with the wrong key and the read must fail.
  AppConst::xxteaKey = "a key set later!";
  EXPECT_THROW(LuaScriptReader::LoadFromBytes(enciphered), HarlGame::ScriptArchiveError);
  AppConst::xxteaSign = "OTHERSGN";  // the marker no longer matches: read as plain LZMA, which it is not
  EXPECT_THROW(LuaScriptReader::LoadFromBytes(enciphered), HarlGame::ScriptArchiveError);

  AppConst::xxteaKey = HarlGame::AppConstDefaults::XxteaKey;
  AppConst::xxteaSign = HarlGame::AppConstDefaults::XxteaSign;
  // The same bytes are readable again once both settings are back, so the failures came from the
  // settings alone and no earlier value was remembered.
  LuaScriptReader::LoadFromBytes(enciphered);
  EXPECT_TRUE(LuaScriptReader::HasFile("A.lua"));
}

TEST_F(LuaScriptReaderTest, FailedReadKeepsWhatWasThere) {
  LuaScriptReader::LoadFromBytes(MakeArchive({{"A.lua", ToBytes("a")}}));
  // Two bytes cannot form an archive. The read must fail without having emptied or changed the
  // table.
  EXPECT_THROW(LuaScriptReader::LoadFromBytes(Bytes{1, 2}), HarlGame::ScriptArchiveError);
  EXPECT_TRUE(LuaScriptReader::HasFile("A.lua"));
}

}  // namespace
