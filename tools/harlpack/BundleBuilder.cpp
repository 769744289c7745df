/*
 * Groups the files of a source folder into bundles, works out their dependencies, and writes the
 * bundle files, a manifest bundle and a checksum list. BuildBundles drives it: it collects and
 * checks the sources, orders the dependencies, compares fingerprints with the last build's record
 * to choose between reuse and conversion, and keeps the converted bytes in memory. Only then does
 * it change the output folder. Sorted containers keep the result independent of the order in which
 * the folder is listed.
 */
#include "BundleBuilder.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "BuildState.h"
#include "assets/AssetBundleMD5Infos.h"
#include "assets/BundlePathRule.h"
#include "assets/Utility.h"
#include "engine/AsciiText.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/Md5.h"
#include "engine/import/SourceAssets.h"

namespace HarlPack {

namespace {

namespace fs = std::filesystem;
namespace Payloads = Engine::AssetPayloads;
using HarlGame::AssetBundles::BundlePathRule;
using HarlGame::AssetBundles::Utility;
using Bytes = std::vector<std::uint8_t>;

using Engine::Import::ConvertSource;
using Engine::Import::ExtraInputs;
using Engine::Import::IsAssetExtension;
using Engine::Import::kDependencyFile;
using Engine::Import::kSpritesExtension;
using Engine::Import::SourceResourcePath;

struct SourceFile {
  fs::path relative;
  std::optional<fs::path> sprites;  // the sidecar of a .png, relative too
};

struct PendingBundle {
  std::string plainName;
  std::vector<SourceFile> sources;          // in path order
  std::set<std::string> dependencyFolders;  // folders whose .bundledeps apply (relative, generic form)
  std::vector<std::string> directDependencies;
};

std::vector<std::string> ReadDependencyLines(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.generic_string() + ": cannot be read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Everything from the first '#' on is dropped, so a resource path cannot contain one. The line
    // "  ui/icons/Star  # shared" becomes "ui/icons/Star", and a line left with only blanks is
    // skipped.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t\r");
    lines.push_back(line.substr(first, last - first + 1));
  }
  return lines;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  // Written beside the target and renamed: a failed run never leaves half a bundle, and a host that has the
  // old file mapped keeps reading the old bytes.
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + partial.generic_string());
  }
  fs::rename(partial, path);
}

// Deterministic filler for the leading bytes, so that a build is reproducible.
Bytes LeadingBytes(const std::string& bundleName, std::uint32_t count) {
  const Engine::Hash128 seed =
      Engine::Md5::Digest({reinterpret_cast<const std::uint8_t*>(bundleName.data()), bundleName.size()});
  Bytes bytes(count);
  // The digest repeats when count exceeds its 16 bytes: with a count of 20, bytes 16 to 19 equal
  // bytes 0 to 3. A count of 0 gives an empty vector.
  for (std::uint32_t i = 0; i < count; ++i) bytes[i] = seed.bytes[i % seed.bytes.size()];
  return bytes;
}

// The MD5 of what the bundle is made from: each input's path and content, in order.
std::string Fingerprint(const fs::path& sourceDir, const PendingBundle& bundle) {
  std::vector<fs::path> inputs;
  for (const SourceFile& source : bundle.sources) {
    inputs.push_back(source.relative);
    if (source.sprites) inputs.push_back(*source.sprites);
    for (const fs::path& extra : ExtraInputs(sourceDir / source.relative)) {
      inputs.push_back(extra.lexically_relative(sourceDir));
    }
  }
  Engine::Md5 digest;
  auto add = [&digest](const std::string& text) {
    digest.Update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  };
  for (const fs::path& input : inputs) {
    add(input.generic_string());
    // The zero byte ends the path and the newline ends the content digest, so one field cannot run
    // into the next and make two different input lists hash alike.
    add(std::string(1, '\0'));
    Engine::Md5 content;
    std::ifstream in(sourceDir / input, std::ios::binary);
    std::vector<char> chunk(1 << 16);
    // The last read of a file usually comes up short and sets the fail state, so gcount decides
    // whether there are bytes left to hash. A file of 100000 bytes takes one read of 65536 and one
    // of 34464; the third gets 0 and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
      content.Update(
          {reinterpret_cast<const std::uint8_t*>(chunk.data()), static_cast<std::size_t>(in.gcount())});
    }
    add(in.bad() ? std::string("unreadable") : content.Finish().ToString());
    add("\n");
  }
  return digest.Finish().ToString();
}

// Converts one source and checks its name against the assets already in the same bundle, which the
// caller must pass in earlier. The search is linear, so the work grows with the square of a
// bundle's asset count.
Engine::BundleFormat::AssetSource Convert(const fs::path& sourceDir, const PendingBundle& bundle,
                                          const SourceFile& source,
                                          const std::vector<Engine::BundleFormat::AssetSource>& earlier) {
  const fs::path file = sourceDir / source.relative;
  std::optional<fs::path> sprites;
  if (source.sprites) sprites = sourceDir / *source.sprites;
  auto asset = ConvertSource(file, sprites);
  if (asset.name.size() > 0xFFFF)
    throw std::runtime_error(file.generic_string() + ": the file name is too long");
  for (const auto& other : earlier) {
    if (Engine::Ascii::EqualsIgnoreCase(other.name, asset.name)) {
      throw std::runtime_error(
          fmt::format("{}: the bundle {} already holds an asset named {} (names ignore case)",
                      file.generic_string(), bundle.plainName, other.name));
    }
  }
  return asset;
}

// Deletes the bundle files and the manifest of the last build whose names are not in current. A
// changed platform name makes the old manifest stale, and switching hashNames does the same to the
// old bundle files.
void RemoveStaleFiles(const fs::path& outputDir, const BuildState& previous,
                      const std::set<std::string>& current, std::vector<std::string>& removed) {
  std::set<std::string> stale;
  for (const auto& [plain, bundle] : previous.bundles) stale.insert(bundle.name);
  stale.insert(previous.manifest);
  for (const std::string& name : stale) {
    if (current.contains(name)) continue;
    std::error_code error;
    // remove returns false both for a file that is already gone and on an error, so removed lists
    // only files deleted by this call.
    if (fs::remove(outputDir / name, error)) removed.push_back(name);
  }
}

}  // namespace

// Failures in the sources, dependencies or conversion surface before outputDir is changed, because
// converted bundles wait in outputs. Memory use therefore grows with the total size of the bundles
// converted in one run.
BundleBuildResult BuildBundles(const BundleBuildOptions& options) {
  if (!fs::is_directory(options.sourceDir)) {
    throw std::runtime_error(options.sourceDir.generic_string() + " is not a folder");
  }
  if (options.platform.empty()) throw std::runtime_error("the platform folder name must not be empty");

  // Sources in path order, so that bundles list their assets the same way on every run.
  std::vector<fs::path> files;
  std::set<fs::path> spriteFiles;
  for (const auto& entry : fs::recursive_directory_iterator(options.sourceDir)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(options.sourceDir);
    if (Engine::Import::IsHiddenSourcePath(relative)) continue;
    if (relative.extension() == kSpritesExtension) {
      spriteFiles.insert(relative);
    } else {
      files.push_back(relative);
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no asset files under " + options.sourceDir.generic_string());

  std::map<std::string, PendingBundle> bundles;  // by plain name
  std::map<std::string, std::string> bundleOfResource;
  for (const fs::path& relative : files) {
    const fs::path file = options.sourceDir / relative;
    if (!relative.has_extension() || relative.stem().empty()) {
      throw std::runtime_error(file.generic_string() + ": an asset file needs a name and an extension");
    }
    if (!IsAssetExtension(relative.extension().string())) {
      throw std::runtime_error(file.generic_string() + ": has an extension the bundle builder does not know");
    }
    SourceFile source{relative, std::nullopt};
    if (relative.extension() == ".png") {
      fs::path sidecar = relative;
      sidecar.replace_extension(kSpritesExtension);
      // A sidecar leaves spriteFiles when its picture is found, so whatever remains after the loop
      // belongs to no .png and stops the build. For "ui/Star.png" the key is "ui/Star.sprites".
      if (spriteFiles.erase(sidecar) != 0) source.sprites = sidecar;
    }
    const std::string resourcePath = SourceResourcePath(relative);
    const auto location = BundlePathRule::GetAssetBundleByPath(resourcePath, false);
    PendingBundle& bundle = bundles[location.bundleName];
    bundle.plainName = location.bundleName;
    bundle.sources.push_back(std::move(source));
    bundle.dependencyFolders.insert(relative.parent_path().generic_string());
    // emplace keeps the first entry when files that differ only in their extension share a
    // resource path; both lead to the same bundle, since the bundle name comes from that path.
    bundleOfResource.emplace(resourcePath, location.bundleName);
  }
  if (!spriteFiles.empty()) {
    throw std::runtime_error((options.sourceDir / *spriteFiles.begin()).generic_string() +
                             ": describes the sprites of a .png that does not exist");
  }
  // Declared dependencies, in file order.
  for (auto& [name, bundle] : bundles) {
    for (const std::string& folder : bundle.dependencyFolders) {
      const fs::path depsFile = options.sourceDir / folder / kDependencyFile;
      if (!fs::exists(depsFile)) continue;
      for (const std::string& resource : ReadDependencyLines(depsFile)) {
        auto found = bundleOfResource.find(resource);
        if (found == bundleOfResource.end()) {
          throw std::runtime_error(fmt::format("{}: '{}' is not a resource path of this build",
                                               depsFile.generic_string(), resource));
        }
        if (found->second == name) continue;  // an asset of the same bundle: nothing to open first
        if (std::find(bundle.directDependencies.begin(), bundle.directDependencies.end(), found->second) ==
            bundle.directDependencies.end()) {
          bundle.directDependencies.push_back(found->second);
        }
      }
    }
  }

  // All dependencies, deepest first; a cycle could never be opened and is refused.
  std::map<std::string, std::vector<std::string>> allDependencies;
  std::function<void(const std::string&, std::vector<std::string>&)> visit;
  // Depth-first walk. stack holds the path from the starting bundle to the current one, and
  // allDependencies doubles as the mark for finished bundles, so each is worked out once. If a
  // needs b and b needs c, then c gets an empty list, b gets c, and a gets c, b.
  visit = [&](const std::string& name, std::vector<std::string>& stack) {
    if (allDependencies.contains(name)) return;
    if (std::find(stack.begin(), stack.end(), name) != stack.end()) {
      std::string cycle;
      // The message starts at the first occurrence of name, not at the bottom of the stack: with
      // the stack a, b, c and the name b it reads "b -> c -> b".
      for (auto it = std::find(stack.begin(), stack.end(), name); it != stack.end(); ++it)
        cycle += *it + " -> ";
      throw std::runtime_error("bundle dependencies form a cycle: " + cycle + name);
    }
    stack.push_back(name);
    std::vector<std::string> all;
    for (const std::string& dep : bundles.at(name).directDependencies) {
      visit(dep, stack);
      // The indirect ones go in before dep itself, which puts each bundle after those it needs;
      // one reached by two routes keeps its first place.
      for (const std::string& indirect : allDependencies.at(dep)) {
        if (indirect != name && std::find(all.begin(), all.end(), indirect) == all.end())
          all.push_back(indirect);
      }
      if (std::find(all.begin(), all.end(), dep) == all.end()) all.push_back(dep);
    }
    stack.pop_back();
    allDependencies[name] = std::move(all);
  };
  for (const auto& [name, bundle] : bundles) {
    std::vector<std::string> stack;
    visit(name, stack);
  }

  auto finalName = [&](const std::string& plain) {
    return options.hashNames ? Utility::abNameEncrypt(plain) : plain;
  };

  // Which bundles must be converted: those whose inputs differ from the last build's, or whose file is gone.
  const std::string settings =
      fmt::format("hashNames={} leadingBytes={}", options.hashNames, options.leadingBytes);
  std::optional<BuildState> previous = ReadBuildState(options.outputDir);
  // The platform name is kept as the manifest name and not in settings: it changes no bundle
  // bytes, so a new platform name alone converts nothing.
  BuildState state{settings, options.platform, {}};
  std::map<std::string, std::string> fingerprints;
  std::size_t toConvert = 0;
  for (const auto& [plain, bundle] : bundles) {
    fingerprints[plain] = Fingerprint(options.sourceDir, bundle);
    const BuildStateBundle* last = nullptr;
    if (previous && previous->settings == settings) {
      if (auto found = previous->bundles.find(plain); found != previous->bundles.end()) last = &found->second;
    }
    std::error_code error;
    // last is null when there is no record, the settings differ or the bundle is new, so it is
    // tested before it is used. file_size reports a missing file through error instead of
    // throwing. The file on disk is judged by its size; its content is not read.
    if (last != nullptr && last->inputs == fingerprints[plain] && last->name == finalName(plain) &&
        fs::file_size(options.outputDir / last->name, error) == last->fileSize && !error) {
      state.bundles.emplace(plain, *last);
    } else {
      // Counted ahead of the conversion so that progress can give the total from its first call.
      ++toConvert;
    }
  }

  BundleBuildResult result;
  Payloads::ManifestData manifest;
  HarlGame::AssetBundles::AssetBundleMD5Infos checksums;
  struct Output {
    std::string name;
    Bytes bytes;
  };
  std::vector<Output> outputs;
  std::size_t converted = 0;
  for (const auto& [plain, bundle] : bundles) {
    BuiltBundle built;
    built.name = finalName(plain);
    built.plainName = plain;
    // Both would go to the same path, and the manifest, written later, would replace the bundle.
    if (built.name == options.platform) {
      throw std::runtime_error("the bundle " + plain + " would have the manifest bundle's name " +
                               options.platform);
    }
    for (const std::string& dep : allDependencies.at(plain)) built.dependencies.push_back(finalName(dep));

    Engine::Hash128 contentHash;
    // So far state.bundles holds the reused bundles and those converted earlier in this loop, so
    // finding this name means the pass above accepted it for reuse.
    if (auto reused = state.bundles.find(plain); reused != state.bundles.end()) {
      built.assets = reused->second.assets;
      built.leadingBytes = reused->second.leadingBytes;
      built.fileSize = reused->second.fileSize;
      built.md5 = reused->second.md5;
      built.rebuilt = false;
      contentHash = reused->second.contentHash;
    } else {
      std::vector<Engine::BundleFormat::AssetSource> assets;
      assets.reserve(bundle.sources.size());
      for (const SourceFile& source : bundle.sources) {
        assets.push_back(Convert(options.sourceDir, bundle, source, assets));
      }
      for (const auto& asset : assets) built.assets.push_back(asset.name);
      const Bytes content = Engine::BundleFormat::WriteBundle(assets);
      // The count is taken from the output file name, from which InspectBundle can work it out
      // again.
      built.leadingBytes =
          options.leadingBytes ? static_cast<std::uint32_t>(Utility::LeadingByteCount(built.name)) : 0;
      Bytes file = LeadingBytes(built.name, built.leadingBytes);
      file.insert(file.end(), content.begin(), content.end());
      built.fileSize = file.size();
      built.md5 = Engine::Md5::Digest(file).ToString();
      // The size is cast to a signed 32-bit number for the checksum list below; 2147483647 bytes
      // still pass, one more is refused.
      if (built.fileSize > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::runtime_error("the bundle " + plain + " is larger than a checksum list can record");
      }
      contentHash = Engine::Md5::Digest(content);
      state.bundles[plain] = {built.name,         fingerprints.at(plain), built.assets,
                              built.leadingBytes, built.fileSize,         built.md5,
                              contentHash};
      outputs.push_back({built.name, std::move(file)});
      if (options.progress) options.progress(++converted, toConvert);
    }

    Payloads::ManifestBundle entry;
    entry.name = built.name;
    entry.hash = contentHash;
    // Dependencies go into the manifest entry and not into the bundle's bytes, so a changed
    // .bundledeps file takes effect even when the bundle is reused.
    for (const std::string& dep : bundle.directDependencies)
      entry.directDependencies.push_back(finalName(dep));
    entry.allDependencies = built.dependencies;
    manifest.bundles.push_back(std::move(entry));
    result.bundles.push_back(std::move(built));
  }
  // The loop ran in the order of plain names; hashed names sort differently, so both lists are
  // sorted again by output name.
  std::sort(result.bundles.begin(), result.bundles.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  std::sort(manifest.bundles.begin(), manifest.bundles.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  // Without the manifest's own name in this set, RemoveStaleFiles would delete the last manifest
  // and report it as removed although it is about to be replaced.
  std::set<std::string> current{options.platform};
  for (const BuiltBundle& built : result.bundles) {
    checksums.AddAssetBundleMD5(built.name, built.md5, static_cast<std::int32_t>(built.fileSize));
    current.insert(built.name);
  }

  fs::create_directories(options.outputDir);
  // previous is already in memory, so stale files can still be found once the record is gone. If a
  // write below throws, the next run finds no record and converts every bundle.
  RemoveBuildState(options.outputDir);
  for (const Output& output : outputs) WriteFile(options.outputDir / output.name, output.bytes);
  if (previous) RemoveStaleFiles(options.outputDir, *previous, current, result.removed);
  const Bytes manifestBundle = Engine::BundleFormat::WriteBundle({{"AssetBundleManifest",
                                                                   Engine::AssetType::AssetBundleManifest,
                                                                   Payloads::EncodeManifest(manifest),
                                                                   {}}});
  result.manifestPath = options.outputDir / options.platform;
  WriteFile(result.manifestPath, manifestBundle);
  result.checksumListPath = options.outputDir / "assetbundlemd5.txt";
  // The list takes the same route as WriteFile's output: it is written under a temporary name,
  // then renamed over the old one.
  checksums.SerializeToFile(result.checksumListPath.string() + ".partial");
  fs::rename(result.checksumListPath.string() + ".partial", result.checksumListPath);
  WriteBuildState(options.outputDir, state);
  return result;
}

}  // namespace HarlPack
