// The archive read as the hot update runs it: the text asset "scripts" from a bundle made by the real
// builder, through the real resource manager, frame by frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/ManagerFixture.h"
#include "core/AppConstDefaults.h"
#include "lua/LuaScriptReader.h"
#include "lua/ScriptArchiveWriter.h"

namespace {

using HarlGame::LuaScriptReader;

std::vector<std::uint8_t> BytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

class LuaScriptReaderInitTest : public AssetTests::ManagerTest {
 protected:
  LuaScriptReaderInitTest() { LuaScriptReader::luaDict_.clear(); }
  ~LuaScriptReaderInitTest() override {
    LuaScriptReader::luaDict_.clear();
    LuaScriptReader::tarFileName = "scripts";
  }

  // Replaces the standard folder's archive asset, builds and initialises the bundle manager.
  void ShipArchive(const std::vector<std::uint8_t>& archive) {
    AssetTests::WriteBytes(src / "scripts.bytes", archive);
    BuildTo(inner);
    Initialise();
  }

  // Runs InitReader inside a routine that awaits it, as the hot update does; the error text, if any.
  std::string RunInitReader() {
    std::string error;
    const auto awaiting = [](std::string& out) -> Engine::Routine {
      try {
        co_await LuaScriptReader::InitReader();
      } catch (const HarlGame::ScriptArchiveError& e) {
        out = e.what();
      }
    };
    EXPECT_TRUE(RunToEnd(awaiting(error)));
    return error;
  }

  int ScriptsBundleCount() const { return CountOf(Hashed("scripts.abd")); }
};

TEST_F(LuaScriptReaderInitTest, ReadsTheShippedArchiveAndGivesTheBundleBack) {
  const std::vector<HarlGame::ScriptRecord> records{{"Main.lua", BytesOf("return true")},
                                                    {"ui/login/Panel.lua", BytesOf("return {}")}};
  ShipArchive(HarlGame::WriteScriptArchive(
      records, {true, HarlGame::AppConstDefaults::XxteaKey, HarlGame::AppConstDefaults::XxteaSign}));

  EXPECT_EQ(RunInitReader(), "");
  EXPECT_EQ(LuaScriptReader::GetData("Main.lua"), BytesOf("return true"));
  EXPECT_TRUE(LuaScriptReader::HasFile("ui/login/Panel.lua"));
  EXPECT_EQ(ScriptsBundleCount(), 0);
}

TEST_F(LuaScriptReaderInitTest, MissingAssetIsReportedAndTheTableStays) {
  Initialise();
  LuaScriptReader::luaDict_["Kept.lua"] = BytesOf("kept");
  LuaScriptReader::tarFileName = "noscripts";

  EXPECT_EQ(RunInitReader(), "");
  EXPECT_THAT(console.Texts(Engine::LogType::Log), testing::Contains("Init Script Bytes Read failed!"));
  EXPECT_EQ(LuaScriptReader::luaDict_.size(), 1u);
  EXPECT_EQ(CountOf(Hashed("noscripts.abd")), 0);
}

TEST_F(LuaScriptReaderInitTest, UnreadableArchiveRaisesOutOfTheRoutine) {
  ShipArchive(BytesOf("packed script archive bytes"));
  EXPECT_NE(RunInitReader().find("script archive"), std::string::npos);
  EXPECT_TRUE(LuaScriptReader::luaDict_.empty());
}

}  // namespace
