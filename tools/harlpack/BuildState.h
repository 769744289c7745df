#pragma once
// What the last `harlpack bundles build` into a folder made, kept beside its output in
// OUT_DIR/.harlpack-build.json, so that the next build converts only the bundles whose sources changed and
// removes the bundles that no source makes any more. Only files this record names are ever removed: other
// files in OUT_DIR are left alone.
//
// A bundle is reused when its inputs fingerprint (the MD5 of every source file it was made from, by path),
// the build settings and the record format are the same and its file is still there with the recorded size.
// A missing or unreadable record means a full build. The builder removes the record before it writes
// anything and writes it last, so a build that fails half-way leaves no record that could vouch for files it
// overwrote.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Hash128.h"

namespace HarlPack {

inline constexpr const char* kBuildStateFile = ".harlpack-build.json";

struct BuildStateBundle {
  std::string name;    // the file name in OUT_DIR
  std::string inputs;  // fingerprint of the sources
  std::vector<std::string> assets;
  std::uint32_t leadingBytes = 0;
  std::uint64_t fileSize = 0;
  std::string md5;              // of the file as written
  Engine::Hash128 contentHash;  // of the bundle without its leading bytes, for the manifest
};

struct BuildState {
  std::string settings;                             // the options that change the bytes written
  std::string manifest;                             // the manifest bundle's file name
  std::map<std::string, BuildStateBundle> bundles;  // by plain name
};

std::optional<BuildState> ReadBuildState(const std::filesystem::path& outputDir);
// Written beside and renamed; raises std::runtime_error when it cannot be written.
void WriteBuildState(const std::filesystem::path& outputDir, const BuildState& state);
void RemoveBuildState(const std::filesystem::path& outputDir);

}  // namespace HarlPack
