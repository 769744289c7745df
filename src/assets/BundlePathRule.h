#pragma once
// The one rule that decides how content is grouped into bundle files: a resource path ("UI/Common/Button")
// names a bundle and an asset inside it. The resource manager maps every load with it, and the bundle
// builder groups a source folder with it, so both always agree.
//
//   no "/":       bundle = the path lower-cased, asset = the path as given      ("scripts" -> scripts.abd)
//   otherwise:    bundle = the folder part lower-cased with "/" -> "." ("UI/Common/Button" -> ui.common.abd),
//                 or the whole path so mapped when the folder is one of aloneABFolders (each asset of those
//                 folders gets a bundle of its own; their sub-folders do not match);
//                 asset = the text after the last "/", case kept
//   then ".abd" is appended, and with hashed names the result is Utility::abNameEncrypt of it.
// Lower-casing is ASCII only. Pure functions; any thread.
#include <array>
#include <string>
#include <string_view>

namespace HarlGame::AssetBundles {

struct BundleLocation {
  std::string bundleName;
  std::string assetName;
};

class BundlePathRule {
 public:
  // Folders, in their mapped form, whose assets each get their own bundle; searched in this order.
  static constexpr std::array<std::string_view, 4> aloneABFolders = {
      "ui", "image.foundation", "image.carduniticon", "image.carduniticon1"};

  static BundleLocation GetAssetBundleByPath(std::string_view filePath, bool hashBundleNames);
};

}  // namespace HarlGame::AssetBundles
