/*
 * Serves bundles built in memory from a folder of source files, keyed by plain bundle name. Open
 * reuses an imported bundle until SourcesChanged marks it stale; otherwise it looks up the
 * bundle's files in the index, converts them, writes them as bundle bytes and loads those.
 * SourcesChanged leaves marks and drops the index, so the work waits for the next Open. One
 * function-local state is shared by these methods without a lock, and SetFolder clears it before a
 * new folder is used.
 */
#include "assets/SourceAssetFolder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "assets/BundlePathRule.h"
#include "engine/AsciiText.h"
#include "engine/Console.h"
#include "engine/assets/BundleFormat.h"
#include "engine/import/SourceAssets.h"

namespace HarlGame::AssetBundles {

namespace {

namespace fs = std::filesystem;

struct FolderState {
  std::string folder;
  // Plain bundle name -> its source files (relative), in path order; built on first use and after changes.
  std::map<std::string, std::vector<fs::path>> index;
  bool indexed = false;
  // A handle whose bundle has since gone tests false, which makes Open import the sources again.
  std::map<std::string, Engine::Handle<Engine::AssetBundle>> imported;
  // Imported bundle -> the other files its sources were made from (the scene a .navmesh bakes), relative.
  std::map<std::string, std::set<std::string>> extraInputs;
  // Imported bundles whose sources changed, with the files that did.
  std::map<std::string, std::set<std::string>> stale;
};

FolderState& State() {
  static FolderState state;
  return state;
}

// The plain bundle name a source file belongs to; a sprite sheet's description belongs to its image's.
std::string BundleOfSource(const fs::path& relative) {
  return BundlePathRule::GetAssetBundleByPath(Engine::Import::SourceResourcePath(relative), false).bundleName;
}

void BuildIndex(FolderState& state) {
  state.index.clear();
  // Set before the folder is checked, so a missing folder is reported once and not again on later
  // opens, until SourcesChanged or Reset clears the flag.
  state.indexed = true;
  std::error_code ec;
  const fs::path root(state.folder);
  if (!fs::is_directory(root, ec)) {
    Engine::Console::Error("the source asset folder " + state.folder +
                           " does not exist (editor mode loads the assets from it; name it with --assets)");
    return;
  }
  // The error-code overloads end the walk on a file system error instead of throwing; files found
  // up to then stay in the index.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path relative = it->path().lexically_relative(root);
    // Sprite descriptions get no entry of their own, since ImportSources picks them up beside
    // their image.
    if (Engine::Import::IsHiddenSourcePath(relative) ||
        relative.extension() == Engine::Import::kSpritesExtension)
      continue;
    state.index[BundleOfSource(relative)].push_back(relative);
  }
  // Directory iteration has no fixed order. Sorting makes imports repeatable and decides which of
  // two files with clashing asset names is kept.
  for (auto& [name, files] : state.index) std::sort(files.begin(), files.end());
}

// Every source of the bundle that imports, in the builder's order; the others are reported and left out.
// `extraInputs` gets the other files they read.
std::vector<Engine::BundleFormat::AssetSource> ImportSources(const fs::path& root,
                                                             const std::vector<fs::path>& files,
                                                             std::set<std::string>& extraInputs) {
  std::vector<Engine::BundleFormat::AssetSource> assets;
  for (const fs::path& relative : files) {
    const fs::path file = root / relative;
    // Recorded before the conversion is tried, so a bundle still becomes stale through these files
    // when the source itself failed to convert. Both paths are normalised first: with root
    // "/a/src", "/a/src/x/../y/s.scene" is stored as "y/s.scene", the form SourcesChanged compares
    // with.
    for (const fs::path& extra : Engine::Import::ExtraInputs(file))
      extraInputs.insert(
          extra.lexically_normal().lexically_relative(root.lexically_normal()).generic_string());
    try {
      if (!Engine::Import::IsAssetExtension(relative.extension().string()))
        throw std::runtime_error(file.generic_string() +
                                 ": has an extension the bundle builder does not know");
      std::optional<fs::path> sprites;
      if (relative.extension() == ".png") {
        fs::path sidecar = file;
        sidecar.replace_extension(Engine::Import::kSpritesExtension);
        // Stays empty for an image without a description beside it.
        if (fs::is_regular_file(sidecar)) sprites = sidecar;
      }
      auto asset = Engine::Import::ConvertSource(file, sprites);
      // The first file in path order keeps the name: after "Icon.png", a second asset named
      // "icon.png" is reported and left out.
      const auto same = std::find_if(assets.begin(), assets.end(), [&](const auto& other) {
        return Engine::Ascii::EqualsIgnoreCase(other.name, asset.name);
      });
      if (same != assets.end()) {
        throw std::runtime_error(
            fmt::format("{}: its bundle already holds an asset named {} (names ignore case)",
                        file.generic_string(), same->name));
      }
      assets.push_back(std::move(asset));
    } catch (const std::exception& e) {
      // Catching inside the loop limits a failure to its own file; the remaining sources still go
      // into the bundle.
      Engine::Console::Error(std::string("source asset left out: ") + e.what());
    }
  }
  return assets;
}

}  // namespace

void SourceAssetFolder::SetFolder(std::string folder) {
  // Must come first: Reset closes the old folder's bundles and also clears the folder name, so
  // assigning before it would lose the new one.
  Reset();
  State().folder = std::move(folder);
}

const std::string& SourceAssetFolder::Folder() {
  return State().folder;
}

Engine::AssetBundle* SourceAssetFolder::Open(const std::string& plainBundleName,
                                             const std::string& resourcePath) {
  FolderState& state = State();
  auto stale = state.stale.find(plainBundleName);
  if (auto it = state.imported.find(plainBundleName); it != state.imported.end()) {
    // Reuse needs both an unmarked bundle and a live handle. Otherwise the old bundle is closed
    // and its entry dropped before the import below.
    if (stale == state.stale.end() && it->second) return it->second.Get();
    if (Engine::AssetBundle* old = it->second.Get()) old->Unload(false);  // what was loaded stays usable
    state.imported.erase(it);
  }
  if (!state.indexed) BuildIndex(state);
  const auto files = state.index.find(plainBundleName);
  if (files == state.index.end()) {
    Engine::Console::Error(fmt::format("no source asset for '{}' in {}: no file there maps to the bundle {}",
                                       resourcePath, state.folder, plainBundleName));
    // Leaves a stale mark in place, so if the files come back, the next successful lookup still
    // reports the bundle as reloaded.
    return nullptr;
  }
  std::set<std::string> extraInputs;
  auto assets = ImportSources(state.folder, files->second, extraInputs);
  Engine::AssetBundle* bundle = Engine::AssetBundle::LoadFromMemory(
      state.folder + " [" + plainBundleName + "]", Engine::BundleFormat::WriteBundle(assets));
  if (stale != state.stale.end()) {
    std::string changed;
    // The set gives the names in sorted order without repeats: "a.png" and "b.mat" become "a.png,
    // b.mat".
    for (const std::string& file : stale->second) changed += (changed.empty() ? "" : ", ") + file;
    Engine::Console::Log(
        fmt::format("reloaded the source assets of {} ({} changed)", plainBundleName, changed));
    // The iterator found at the top is still valid here, because nothing in between changes the
    // stale map.
    state.stale.erase(stale);
  }
  // A bundle that did not load is not remembered, so the next Open imports it again.
  if (bundle != nullptr) {
    state.imported[plainBundleName] = Engine::Handle<Engine::AssetBundle>(bundle);
    state.extraInputs[plainBundleName] = std::move(extraInputs);
  }
  return bundle;
}

void SourceAssetFolder::SourcesChanged(const std::vector<std::string>& relativePaths) {
  FolderState& state = State();
  for (const std::string& path : relativePaths) {
    fs::path relative(path);
    if (Engine::Import::IsHiddenSourcePath(relative)) continue;
    // A changed description counts as a change of its image: the one beside "UI/icon.png" marks
    // that image's bundle and is listed as "UI/icon.png".
    if (relative.extension() == Engine::Import::kSpritesExtension) relative.replace_extension(".png");
    const std::string bundle = BundleOfSource(relative);
    // A bundle not imported yet needs no mark, as its first open reads the current files anyway.
    if (state.imported.contains(bundle)) state.stale[bundle].insert(relative.generic_string());
    for (const auto& [other, inputs] : state.extraInputs) {
      // Compares the path as given, not the one rewritten to .png, because the recorded inputs are
      // real file names.
      if (inputs.contains(path)) state.stale[other].insert(path);
    }
  }
  state.indexed = false;  // files may have come or gone
}

// Passing false to Unload leaves objects already loaded from the bundles alive. The bundles are
// closed before the state is replaced, since the handles to them are lost with it.
void SourceAssetFolder::Reset() {
  FolderState& state = State();
  for (auto& [name, bundle] : state.imported) {
    if (Engine::AssetBundle* open = bundle.Get()) open->Unload(false);
  }
  state = FolderState{};
}

}  // namespace HarlGame::AssetBundles
