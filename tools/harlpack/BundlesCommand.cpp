// `harlpack bundles build SRC_DIR OUT_DIR --platform NAME`, `harlpack bundles inspect FILE`,
// `harlpack bundles md5list FILE`. The work is done by BundleBuilder and BundleInspect; this file is the
// command line.
#include <unistd.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "BundleBuilder.h"
#include "BundleInspect.h"
#include "Commands.h"
#include "assets/PlatformNames.h"
#include "assets/Utility.h"

namespace HarlPack {

namespace {

// One instance serves all three subcommands. The parser writes straight into these fields, and the
// callback of the chosen subcommand reads them after parsing. Inspect and md5list both use file,
// which works because a run takes one subcommand.
struct BundlesOptions {
  BundleBuildOptions build;
  // The name as typed. Build turns it into the folder name that goes into build.platform.
  std::string platformName;
  // Both switches are stored in the negative, as the command line spells them, and Build inverts
  // them into the builder's positive settings.
  bool plainNames = false;
  bool noLeadingBytes = false;
  std::filesystem::path file;
  // Empty means that no offset was given, which InspectBundle treats differently from an explicit
  // 0.
  std::optional<std::uint64_t> offset;
};

// The host's platform name ("android") -> the folder name its bundle manager opens ("Android").
std::string PlatformFolder(const std::string& name) {
  using namespace HarlGame::AssetBundles;
  // Two steps can refuse a name: text that does not parse is reported with the list of valid
  // names, while a name that parses but has no bundle folder gets the editor message below.
  const auto platform = ParsePlatformName(name);
  if (!platform) {
    throw std::runtime_error("--platform: '" + name + "' is not a platform name (" + PlatformNameList() +
                             ")");
  }
  const auto folder = Utility::GetPlatformForAssetBundles(*platform);
  if (!folder) {
    throw std::runtime_error("--platform: '" + name +
                             "' is an editor: it loads the source assets themselves, so it has no bundles; "
                             "build for the player platform the bundles are for (linux, android, ...)");
  }
  return *folder;
}

// Long builds show how far they are: a bar redrawn in place on a terminal, else a line every
// kProgressLineEvery bundles (so a log shows it too, and a short build stays quiet).
constexpr std::size_t kProgressLineEvery = 50;

// Picks the style once, by asking whether standard error is a terminal. Progress goes to standard
// error so that the bundle listing on standard output can be piped or saved without it.
std::function<void(std::size_t, std::size_t)> ProgressReporter() {
  if (::isatty(STDERR_FILENO) == 0) {
    return [](std::size_t done, std::size_t total) {
      // The second condition adds a closing line for longer builds. With 120 bundles the lines
      // come at 50, 100 and 120; with 49 there are none; with 100 the last bundle meets both
      // conditions but still prints once.
      if (done % kProgressLineEvery == 0 || (done == total && total >= kProgressLineEvery))
        std::cerr << "converted " << done << " of " << total << " bundles" << std::endl;
    };
  }
  return [](std::size_t done, std::size_t total) {
    constexpr std::size_t kWidth = 30;
    // Multiplying before dividing keeps the integer result useful: 7 of 20 gives 210 / 20 = 10
    // filled cells, where 7 / 20 first would give 0. It relies on total being above zero and done
    // not exceeding it, or the width left for the dots would wrap around.
    const std::size_t filled = done * kWidth / total;
    // The carriage return moves back to the start of the line, so each call overwrites the
    // previous bar. The newline comes only at the last bundle, so later output starts on a fresh
    // line.
    std::cerr << "\rbuilding bundles [" << std::string(filled, '#') << std::string(kWidth - filled, '.')
              << "] " << done << "/" << total << (done == total ? "\n" : "") << std::flush;
  };
}

// The platform names that have bundles, for the help text.
std::string PlayerNames() {
  using namespace HarlGame::AssetBundles;
  std::string names;
  for (const PlatformName& name : PlatformNames()) {
    // The same folder lookup as in PlatformFolder, so the help leaves out the editor names that
    // the build would refuse.
    if (!Utility::GetPlatformForAssetBundles(name.platform)) continue;
    names += (names.empty() ? "" : ", ") + std::string(name.option);
  }
  return names;
}

// Completes the build settings from the raw switches, runs the build and reports it. The platform
// is resolved first, so a bad name throws before BuildBundles is called.
void Build(BundlesOptions& options) {
  options.build.platform = PlatformFolder(options.platformName);
  options.build.hashNames = !options.plainNames;
  options.build.leadingBytes = !options.noLeadingBytes;
  options.build.progress = ProgressReporter();
  const BundleBuildResult result = BuildBundles(options.build);
  std::size_t assets = 0;
  std::size_t rebuilt = 0;
  for (const BuiltBundle& bundle : result.bundles) {
    assets += bundle.assets.size();
    // An unchanged bundle still counts towards the asset total above but gets no line of its own.
    // With 12 bundles of which 3 were rebuilt, three lines are printed and the summary says 3
    // built, 9 unchanged.
    if (!bundle.rebuilt) continue;
    ++rebuilt;
    std::cout << bundle.name;
    // The plain name is added only where it differs, so that a bundle stored under another name
    // can still be recognised.
    if (bundle.name != bundle.plainName) std::cout << " (" << bundle.plainName << ")";
    std::cout << "  " << bundle.assets.size() << " assets, " << bundle.fileSize << " bytes";
    if (!bundle.dependencies.empty()) std::cout << ", " << bundle.dependencies.size() << " dependencies";
    std::cout << "\n";
  }
  for (const std::string& name : result.removed)
    std::cout << "removed " << name << " (the last build made it; no source makes it now)\n";
  std::cout << result.bundles.size() << " bundles (" << assets << " assets) in "
            << options.build.outputDir.generic_string() << ": " << rebuilt << " built, "
            << result.bundles.size() - rebuilt << " unchanged, " << result.removed.size()
            << " removed; manifest " << result.manifestPath.filename().string() << ", "
            << result.checksumListPath.filename().string() << std::endl;
}

}  // namespace

// The options live on the heap because the parser keeps references to their fields and runs the
// callbacks after this function has returned. Each callback holds its own shared pointer, which
// keeps them alive until then.
void AddBundlesCommand(CLI::App& app) {
  auto options = std::make_shared<BundlesOptions>();
  CLI::App* bundles =
      app.add_subcommand("bundles", "The asset bundles, manifest and checksum list the client loads");
  bundles->require_subcommand(1);

  CLI::App* build =
      bundles->add_subcommand("build", "Group the assets below SRC_DIR into bundles in OUT_DIR");
  // The source folder has to exist at parse time. OUT_DIR gets no such check here.
  build->add_option("SRC_DIR", options->build.sourceDir, "Source asset folder")
      ->required()
      ->check(CLI::ExistingDirectory);
  build->add_option("OUT_DIR", options->build.outputDir, "Folder to write the bundles into")->required();
  build
      ->add_option("--platform", options->platformName,
                   "The player's platform name, as harlhost takes it: " + PlayerNames() +
                       " (the manifest is named after its folder: android -> Android)")
      ->required();
  build->add_flag("--plain-names", options->plainNames,
                  "Name bundles plainly (ui.common.abd) instead of hashed");
  build->add_flag("--no-leading-bytes", options->noLeadingBytes,
                  "Write no leading bytes before the bundle data");
  build->callback([options] { Build(*options); });

  CLI::App* inspect = bundles->add_subcommand("inspect", "List what a bundle file holds");
  inspect->add_option("FILE", options->file, "Bundle file")->required()->check(CLI::ExistingFile);
  inspect->add_option("--offset", options->offset,
                      "Leading bytes to skip (default: 0, else the name's rule)");
  inspect->callback([options] { InspectBundle(options->file, options->offset, std::cout); });

  CLI::App* md5list = bundles->add_subcommand("md5list", "Print a checksum list (assetbundlemd5.txt)");
  md5list->add_option("FILE", options->file, "Checksum list file")->required()->check(CLI::ExistingFile);
  md5list->callback([options] { PrintChecksumList(options->file, std::cout); });
}

}  // namespace HarlPack
