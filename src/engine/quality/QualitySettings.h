#pragma once
// Graphics quality levels: a fixed list of named levels, each a set of rendering settings, and the index of
// the current one. Selecting a level applies its settings; the expensive ones (anti-aliasing, which makes
// the renderer rebuild its targets) change only when asked to, otherwise they keep the earlier value. The
// renderer reads the current settings and listens for changes. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace Engine {

struct QualityLevel {
  std::string name;
  int pixelLightCount = 1;
  bool shadows = false;
  int shadowDistance = 0;
  int antiAliasing = 0;        // samples: 0, 2, 4 or 8 (expensive)
  int masterTextureLimit = 0;  // mipmap levels dropped from every texture: 0 full size, 1 half, ...
  int vSyncCount = 0;
  float lodBias = 1.0f;
};

class QualitySettings {
 public:
  // "Very Low", "Low", "Medium", "High", "Very High", "Ultra"; the default level is "High" (index 3).
  static const std::vector<QualityLevel>& Levels();
  static std::vector<std::string> names();

  static int GetQualityLevel();
  // Raises OutOfRangeError for an index outside the list.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);

  // The settings in force (the current level's, except an expensive one that was not applied).
  static const QualityLevel& Current();

  // Raised after every change of level, with the new index.
  static Event<int>& OnQualityChanged();

  // Back to the default level (test isolation).
  static void Reset();
};

}  // namespace Engine
