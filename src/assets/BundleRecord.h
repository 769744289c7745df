#pragma once
// The bundle manager's state for one bundle name: what is open, what is opening, what failed, and who holds
// it. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetBundleInfo.h"
#include "engine/assets/AssetBundle.h"

namespace HarlGame::AssetBundles {

struct BundleRecord {
  enum class State {
    Opening,  // an open is in flight (`request`)
    Open,     // `info` holds the open bundle
    Failed,   // neither: the last open failed, or the bundle was released before its open completed
  };

  State state = State::Opening;
  // The loads holding the bundle (count, handle); absent once every load was given back. A record without
  // one stays only while an open is in flight or to remember `error`.
  std::shared_ptr<AssetBundleInfo> info;
  std::shared_ptr<Engine::AssetBundleCreateRequest> request;
  // The last failure, reported to every later query until the next asynchronous open of the name.
  std::string error;
  // The dependency list recorded by the first load that found one; dropped with `info`.
  std::vector<std::string> dependencies;
  bool hasDependencies = false;
};

}  // namespace HarlGame::AssetBundles
