/*
 * Splits a resource path at its last slash, maps the folder text to a bundle name and keeps the
 * rest as the asset name.
 */
#include "assets/BundlePathRule.h"

#include <algorithm>

#include "assets/Utility.h"
#include "engine/AsciiText.h"

namespace HarlGame::AssetBundles {

namespace {
std::string MappedForm(std::string_view text) {
  std::string mapped(text);
  for (char& c : mapped) c = c == '/' ? '.' : Engine::Ascii::Lower(c);
  return mapped;
}
}  // namespace

BundleLocation BundlePathRule::GetAssetBundleByPath(std::string_view filePath, bool hashBundleNames) {
  BundleLocation location;
  const auto slash = filePath.rfind('/');
  if (slash == std::string_view::npos) {
    location.bundleName = MappedForm(filePath);
    location.assetName = std::string(filePath);
  } else {
    const std::string folder = MappedForm(filePath.substr(0, slash));
    // Compares the whole mapped folder: "UI/Shop" has folder "ui" and becomes ui.shop.abd, while
    // "UI/Common/Button" has "ui.common", which is not listed.
    const bool alone =
        std::find(aloneABFolders.begin(), aloneABFolders.end(), folder) != aloneABFolders.end();
    location.bundleName = alone ? MappedForm(filePath) : folder;
    location.assetName = std::string(filePath.substr(slash + 1));
  }
  location.bundleName += ".abd";
  // The hash covers the suffix too, so ".abd" must be added first.
  if (hashBundleNames) location.bundleName = Utility::abNameEncrypt(location.bundleName);
  return location;
}

}  // namespace HarlGame::AssetBundles
