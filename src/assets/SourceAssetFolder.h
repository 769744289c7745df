#pragma once
// Editor mode's content: the source asset folder that `harlpack bundles build` reads, served with no build,
// no archive and no manifest. A bundle name (plain, by the path rule, assets/BundlePathRule.h) stands for
// the source files the builder would put into that bundle; the first open of one imports them
// (engine/import/SourceAssets.h) into a bundle held in memory, which later opens reuse, so an asset and its
// neighbours (a material's textures) resolve exactly as they do from a built bundle. A source that cannot
// be imported is left out with an error line naming the file; the other files of its bundle still load.
//
// Reloading: SourcesChanged tells the folder which files changed (the host's --watch); the bundles they
// belong to are imported again on their next open, with a line saying so (and so are the bundles whose
// sources read them, such as a navigation mesh baked from a scene of another folder). Objects loaded before
// stay as they are. Without such a call the folder is read once.
//
// Main thread only.
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"

namespace HarlGame::AssetBundles {

class SourceAssetFolder {
 public:
  // The folder; empty: none (the resource manager then always uses the bundles).
  static void SetFolder(std::string folder);
  static const std::string& Folder();

  // The bundle of that plain bundle name, imported from its sources; null, after an error line naming the
  // resource path, when no source file maps to it.
  static Engine::AssetBundle* Open(const std::string& plainBundleName, const std::string& resourcePath);

  // Paths relative to the folder of files that were added, changed or removed.
  static void SourcesChanged(const std::vector<std::string>& relativePaths);

  // Closes every imported bundle and forgets the folder.
  static void Reset();
};

}  // namespace HarlGame::AssetBundles
