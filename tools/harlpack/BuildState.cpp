/*
 * Stores a BuildState as a JSON file in the output folder, reads it back and deletes it. Reading
 * is all or nothing: a missing file, another format number, an absent or mistyped field or a bad
 * hash gives nullopt, which the caller treats as having no earlier build. The reader and the
 * writer must use the same field names, so they have to change together.
 */
#include "BuildState.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace HarlPack {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Raised when the record's layout changes; an older record then means a full build.
constexpr int kFormat = 1;

std::optional<Engine::Hash128> ParseHash(const std::string& text) {
  Engine::Hash128 hash;
  // With the length checked first, each substr below yields two characters; a 16-byte hash needs
  // 32.
  if (text.size() != hash.bytes.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < hash.bytes.size(); ++i) {
    try {
      std::size_t used = 0;
      const unsigned long value = std::stoul(text.substr(i * 2, 2), &used, 16);
      // stoul stops at the first character that is no hex digit, so "4g" leaves used at 1 and is
      // refused here, while "zz" throws and ends in the catch.
      if (used != 2) return std::nullopt;
      hash.bytes[i] = static_cast<std::uint8_t>(value);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return hash;
}

}  // namespace

std::optional<BuildState> ReadBuildState(const fs::path& outputDir) {
  std::ifstream in(outputDir / kBuildStateFile);
  if (!in) return std::nullopt;
  try {
    const Json json = Json::parse(in);
    if (json.at("format").get<int>() != kFormat) return std::nullopt;
    BuildState state;
    state.settings = json.at("settings").get<std::string>();
    state.manifest = json.at("manifest").get<std::string>();
    for (const auto& [plain, entry] : json.at("bundles").items()) {
      BuildStateBundle bundle;
      bundle.name = entry.at("name").get<std::string>();
      bundle.inputs = entry.at("inputs").get<std::string>();
      bundle.assets = entry.at("assets").get<std::vector<std::string>>();
      bundle.leadingBytes = entry.at("leadingBytes").get<std::uint32_t>();
      bundle.fileSize = entry.at("fileSize").get<std::uint64_t>();
      bundle.md5 = entry.at("md5").get<std::string>();
      const auto hash = ParseHash(entry.at("contentHash").get<std::string>());
      // One bad hash discards the whole record, not just this bundle.
      if (!hash) return std::nullopt;
      bundle.contentHash = *hash;
      state.bundles.emplace(plain, std::move(bundle));
    }
    return state;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

void WriteBuildState(const fs::path& outputDir, const BuildState& state) {
  Json bundles = Json::object();
  for (const auto& [plain, bundle] : state.bundles) {
    bundles[plain] = {{"name", bundle.name},
                      {"inputs", bundle.inputs},
                      {"assets", bundle.assets},
                      {"leadingBytes", bundle.leadingBytes},
                      {"fileSize", bundle.fileSize},
                      {"md5", bundle.md5},
                      {"contentHash", bundle.contentHash.ToString()}};
  }
  const Json json = {
      {"format", kFormat}, {"settings", state.settings}, {"manifest", state.manifest}, {"bundles", bundles}};
  const fs::path path = outputDir / kBuildStateFile;
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << json.dump(1) << "\n";
    // Closing flushes the buffer, so a full disk shows in the stream state before the rename can
    // replace anything.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + partial.generic_string());
  }
  fs::rename(partial, path);
}

void RemoveBuildState(const fs::path& outputDir) {
  std::error_code ignored;
  // The error_code overload does not throw; a first build has no record to remove.
  fs::remove(outputDir / kBuildStateFile, ignored);
}

}  // namespace HarlPack
