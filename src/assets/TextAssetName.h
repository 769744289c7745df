#pragma once
// Which stored asset a text-asset load reads. The load asks for "<name>.bytes"; a bundle that holds no such
// asset but a text asset "<name>.<ext>" of another text extension (.txt, .json, .csv, ...) gives that one,
// so every source form the bundle builder takes as text loads by its resource path. Main thread only.
#include <string>

#include "engine/assets/AssetBundle.h"

namespace HarlGame::AssetBundles {

// `bytesName` is "<name>.bytes"; the result is the name to load with the text-asset type.
std::string TextAssetLoadName(const Engine::AssetBundle& bundle, const std::string& bytesName);

}  // namespace HarlGame::AssetBundles
