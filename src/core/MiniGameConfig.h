#pragma once
// The mini-game lookup tables: client package identifier -> mini-game id, and mini-game id -> the name of
// its asset bundle ("minigame.game7" for id 7, ids 1 to 20). Both are empty until Init; Init may run again
// and then rebuilds both from scratch. Main thread only.
#include <cstdint>
#include <span>
#include <string>

#include "core/AppConstDefaults.h"
#include "core/HarlDictionary.h"

namespace HarlGame {

class MiniGameConfig {
 public:
  static inline HarlDictionary<std::string, std::int32_t> PackageNameToGameId;
  static inline HarlDictionary<std::int32_t, std::string> GameIdToAbName;

  // Start-up: the deployment's default package rows.
  static void Init();
  // Fills the tables from `packages` (in order) and the twenty bundle names, then writes
  // "miniGameId Error: <id>" to the engine's error channel for each package whose id has no bundle name.
  // The check only reports. A package name given twice raises Engine::ArgumentError.
  static void Init(std::span<const MiniGamePackage> packages);
};

}  // namespace HarlGame
