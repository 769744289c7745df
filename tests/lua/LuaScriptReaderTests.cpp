#include "lua/LuaScriptReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptArchiveFixtures.h"
#include "engine/Console.h"
#include "lua/ScriptArchiveWriter.h"

namespace {

using HarlGame::LuaScriptReader;
using ScriptArchiveFixtures::Bytes;
using ScriptArchiveFixtures::ToBytes;

const HarlGame::ScriptArchiveCipher kCipher{true, "Test-Key-0123456", "TESTSIGN"};

Bytes MakeArchive(std::vector<HarlGame::ScriptRecord> records) {
  return HarlGame::WriteScriptArchive(records, kCipher);
}

class LuaScriptReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { LuaScriptReader::luaDict_.clear(); }
  void TearDown() override { LuaScriptReader::luaDict_.clear(); }
};

TEST_F(LuaScriptReaderTest, LookupIsExactAndCaseSensitive) {
  LuaScriptReader::LoadFromBytes(MakeArchive({{"Main.lua", ToBytes("return 1")}, {"ui/Panel.lua", {}}}),
                                 kCipher);
  EXPECT_EQ(LuaScriptReader::tarFileName, "scripts");
  EXPECT_TRUE(LuaScriptReader::HasFile("Main.lua"));
  EXPECT_TRUE(LuaScriptReader::HasFile("ui/Panel.lua"));
  EXPECT_FALSE(LuaScriptReader::HasFile("main.lua"));
  EXPECT_FALSE(LuaScriptReader::HasFile("ui\\Panel.lua"));
  EXPECT_EQ(LuaScriptReader::GetData("Main.lua"), ToBytes("return 1"));
  EXPECT_TRUE(LuaScriptReader::GetData("ui/Panel.lua").empty());
  EXPECT_THROW(LuaScriptReader::GetData("main.lua"), Engine::OutOfRangeError);
}

TEST_F(LuaScriptReaderTest, LaterReadAddsAndReplaces) {
  LuaScriptReader::LoadFromBytes(MakeArchive({{"A.lua", ToBytes("a1")}, {"B.lua", ToBytes("b1")}}), kCipher);
  LuaScriptReader::LoadFromBytes(MakeArchive({{"B.lua", ToBytes("b2")}, {"C.lua", ToBytes("c2")}}), kCipher);
  EXPECT_EQ(LuaScriptReader::luaDict_,
            (HarlGame::ScriptDictionary{
                {"A.lua", ToBytes("a1")}, {"B.lua", ToBytes("b2")}, {"C.lua", ToBytes("c2")}}));
}

TEST_F(LuaScriptReaderTest, MissingAssetIsReportedAndLeavesTheTable) {
  LuaScriptReader::LoadFromBytes(MakeArchive({{"A.lua", ToBytes("a")}}), kCipher);
  std::vector<std::pair<Engine::LogType, std::string>> lines;
  const Engine::ConsoleSink previous =
      Engine::Console::SetSink([&lines](Engine::LogType type, std::string_view text, std::string_view) {
        lines.emplace_back(type, text);
      });
  const bool read = LuaScriptReader::LoadFromAsset(nullptr, kCipher);
  Engine::Console::SetSink(previous);

  EXPECT_FALSE(read);
  EXPECT_EQ(lines, (std::vector<std::pair<Engine::LogType, std::string>>{
                       {Engine::LogType::Log, "Init Script Bytes Read failed!"}}));
  EXPECT_EQ(LuaScriptReader::luaDict_.size(), 1u);

  const Bytes asset = MakeArchive({{"B.lua", ToBytes("b")}});
  EXPECT_TRUE(LuaScriptReader::LoadFromAsset(&asset, kCipher));
  EXPECT_TRUE(LuaScriptReader::HasFile("B.lua"));
}

TEST_F(LuaScriptReaderTest, FailedReadKeepsWhatWasThere) {
  LuaScriptReader::LoadFromBytes(MakeArchive({{"A.lua", ToBytes("a")}}), kCipher);
  EXPECT_THROW(LuaScriptReader::LoadFromBytes(Bytes{1, 2}, kCipher), HarlGame::ScriptArchiveError);
  EXPECT_TRUE(LuaScriptReader::HasFile("A.lua"));
}

}  // namespace
