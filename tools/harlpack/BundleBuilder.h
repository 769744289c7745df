#pragma once
// `harlpack bundles build`: a source asset folder -> bundle files, the manifest bundle and the checksum list.
//
// Grouping follows the host's resource-path rule (assets/BundlePathRule.h): SRC_DIR/<folders>/<Name>.<ext>
// is the resource path "<folders>/<Name>", stored as the asset "<Name>.<ext>" in the bundle that path maps
// to. Files and folders whose names start with "." are not assets; "<Name>.sprites" beside a "<Name>.png"
// describes its sprites. A folder's ".bundledeps" file lists resource paths (one a line, "#" starts a
// comment) whose bundles the bundles of that folder's files depend on.
//
// Output in OUT_DIR: one file per bundle, named by its bundle name (hashed unless plain names are asked
// for), preceded by Utility::LeadingByteCount(name) leading bytes unless they are turned off; the manifest
// bundle, named after the platform folder name, with every bundle's dependencies (direct and indirect, in
// opening order) and content hash (MD5 of the bundle without its leading bytes); "assetbundlemd5.txt" with
// the MD5 and size of each bundle file as written. The same sources always give the same bytes.
// Every failure raises std::runtime_error; nothing is written before all sources have been read.
//
// Builds are incremental (BuildState.h): a bundle whose source files are byte for byte those of the last
// build into OUT_DIR, with the same settings, is not converted again; the bundles of the last build that no
// source makes any more are removed (its own files only). The manifest and the checksum list are always
// written whole.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace HarlPack {

struct BundleBuildOptions {
  std::filesystem::path sourceDir;
  std::filesystem::path outputDir;
  std::string platform;  // the platform folder name: the manifest bundle's name
  bool hashNames = true;
  bool leadingBytes = true;
  // Called after each bundle that had to be converted: how many are done, of how many.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

struct BuiltBundle {
  std::string name;                       // the file name in OUT_DIR
  std::string plainName;                  // the unhashed name ("ui.common.abd")
  std::vector<std::string> assets;        // stored names, in bundle order
  std::vector<std::string> dependencies;  // all of them, in opening order
  std::uint32_t leadingBytes = 0;
  std::uint64_t fileSize = 0;
  std::string md5;      // of the file as written
  bool rebuilt = true;  // false: its sources had not changed since the last build
};

struct BundleBuildResult {
  std::vector<BuiltBundle> bundles;  // sorted by name
  std::filesystem::path manifestPath;
  std::filesystem::path checksumListPath;
  std::vector<std::string> removed;  // files of the last build that no source makes any more
};

BundleBuildResult BuildBundles(const BundleBuildOptions& options);

}  // namespace HarlPack
