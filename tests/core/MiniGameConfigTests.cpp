/*
 * Checks the two lookup tables that Init builds, from package name to game id and from game id to
 * bundle name, and the errors it logs on the way. The tables are static and outlive a test, so a
 * test that loads its own packages runs the default Init again at the end.
 */
#include "core/MiniGameConfig.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CoreTestSupport.h"

namespace HarlGame {
namespace {

std::vector<std::string> ErrorLines(const Core::Testing::ConsoleCapture& console) {
  std::vector<std::string> lines;
  for (const auto& entry : console.Entries()) {
    if (entry.type == Engine::LogType::Error) lines.push_back(entry.text);
  }
  return lines;
}

TEST(MiniGameConfig, InitRunTwiceRebuildsBothTablesFromScratch) {
  Core::Testing::ConsoleCapture console;
  MiniGameConfig::Init();
  MiniGameConfig::Init();

  ASSERT_EQ(MiniGameConfig::PackageNameToGameId.Count(), 4);
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(MiniGameConfig::PackageNameToGameId.GetKey(i),
              AppConstDefaults::MiniGamePackages[i].packageName);
    ids.push_back(MiniGameConfig::PackageNameToGameId.GetValue(i));
  }
  // Ids may repeat: two packages lead to game 1. The order follows the package list.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 1, 2, 3}));

  ASSERT_EQ(MiniGameConfig::GameIdToAbName.Count(), 20);
  EXPECT_EQ(MiniGameConfig::GameIdToAbName.GetKey(0), 1);
  // Keys run from 1 to 20, and each bundle name ends in its own id.
  EXPECT_EQ(MiniGameConfig::GameIdToAbName[7], "minigame.game7");
  EXPECT_EQ(MiniGameConfig::GameIdToAbName[20], "minigame.game20");
  EXPECT_FALSE(MiniGameConfig::GameIdToAbName.ContainsKey(21));
  EXPECT_TRUE(ErrorLines(console).empty());
}

TEST(MiniGameConfig, PackageWithoutABundleIsReportedOnceAndKept) {
  Core::Testing::ConsoleCapture console;
  const std::array<MiniGamePackage, 4> packages = {{{"a", 21}, {"b", 3}, {"c", 0}, {"d", 21}}};
  MiniGameConfig::Init(packages);
  // 21 and 0 lie outside 1 to 20 and have no bundle. The error comes once per package, not once
  // per id, so 21 appears twice.
  EXPECT_EQ(ErrorLines(console), (std::vector<std::string>{"miniGameId Error: 21", "miniGameId Error: 0",
                                                           "miniGameId Error: 21"}));
  EXPECT_EQ(MiniGameConfig::PackageNameToGameId.Count(), 4);
  EXPECT_EQ(MiniGameConfig::PackageNameToGameId["c"], 0);
  MiniGameConfig::Init();
}

}  // namespace
}  // namespace HarlGame
