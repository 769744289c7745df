/*
 * Fills two static lookup tables, one from the package rows and one from a fixed id range, then
 * checks the first against the second, so both must be complete before the last loop runs.
 */
#include "core/MiniGameConfig.h"

#include <fmt/format.h>

#include "engine/Console.h"

namespace HarlGame {

namespace {
// Ids run from 1 to this value inclusive, so a package row with id 0 or 21 ends in the error line.
constexpr std::int32_t kBundledGameCount = 20;
}

void MiniGameConfig::Init() {
  Init(AppConstDefaults::MiniGamePackages);
}

void MiniGameConfig::Init(std::span<const MiniGamePackage> packages) {
  PackageNameToGameId.Clear();
  for (const auto& package : packages)
    PackageNameToGameId.Add(std::string(package.packageName), package.gameId);

  GameIdToAbName.Clear();
  for (std::int32_t id = 1; id <= kBundledGameCount; ++id)
    GameIdToAbName.Add(id, fmt::format("minigame.game{}", id));

  for (int i = 0; i < PackageNameToGameId.Count(); ++i) {
    const std::int32_t id = PackageNameToGameId.GetValue(i);
    if (!GameIdToAbName.ContainsKey(id)) Engine::Console::Error(fmt::format("miniGameId Error: {}", id));
  }
}

}  // namespace HarlGame
