// `harlpack scripts`: a folder of Lua scripts <-> the client's script archive. Packing takes every ".lua"
// file below the folder, in path order so the same folder always gives the same archive. Unpacking reads
// with the host's own reader, so whatever the host would refuse, this refuses with the same message.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "Commands.h"
#include "core/AppConstDefaults.h"
#include "lua/ScriptArchive.h"
#include "lua/ScriptArchiveWriter.h"

namespace HarlPack {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct ScriptsOptions {
  std::string key{HarlGame::AppConstDefaults::XxteaKey};
  std::string sign{HarlGame::AppConstDefaults::XxteaSign};
  bool plain = false;
  fs::path input;
  fs::path output;
};

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A mistyped output path must not grow folders nobody asked for: the folder has to exist already.
void CheckOutputFile(const fs::path& output) {
  const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  if (!fs::is_directory(folder)) {
    throw std::runtime_error("the folder " + folder.string() +
                             " of OUT_FILE does not exist; create it first (mkdir -p " + folder.string() +
                             ") or correct the path");
  }
  if (fs::is_directory(output)) {
    throw std::runtime_error("OUT_FILE " + output.string() + " is a folder; name the archive file to write");
  }
}

void Pack(const ScriptsOptions& options) {
  CheckOutputFile(options.output);
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(options.input)) {
    if (entry.is_regular_file() && entry.path().extension() == ".lua") files.push_back(entry.path());
  }
  if (files.empty()) throw std::runtime_error("no .lua files under " + options.input.string());

  std::vector<HarlGame::ScriptRecord> records;
  records.reserve(files.size());
  std::size_t scriptBytes = 0;
  for (const fs::path& file : files) {
    HarlGame::ScriptRecord record{file.lexically_relative(options.input).generic_string(), ReadFile(file)};
    scriptBytes += record.data.size();
    records.push_back(std::move(record));
  }
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

  const Bytes archive = HarlGame::WriteScriptArchive(records, {!options.plain, options.key, options.sign});
  // Written beside the target and renamed, so a failed run never leaves a half archive for the client.
  const fs::path partial = options.output.string() + ".partial";
  WriteFile(partial, archive);
  fs::rename(partial, options.output);
  std::cout << "packed " << records.size() << " scripts (" << scriptBytes << " bytes) into "
            << options.output.string() << " (" << archive.size() << " bytes, "
            << (options.plain ? "plain" : "enciphered") << ")" << std::endl;
}

// A stored path becomes a file below OUT_DIR only if it is a plain relative path.
bool IsSafeRelativePath(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part(name.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

void Unpack(const ScriptsOptions& options) {
  const Bytes archive = ReadFile(options.input);
  HarlGame::ScriptDictionary scripts;
  try {
    HarlGame::ReadScriptArchive(archive, {true, options.key, options.sign}, scripts);
  } catch (const HarlGame::ScriptArchiveError& error) {
    throw std::runtime_error(options.input.string() + ": " + error.what());
  }

  std::vector<const HarlGame::ScriptDictionary::value_type*> entries;
  for (const auto& entry : scripts) {
    if (entry.first.empty()) {
      throw std::runtime_error(
          options.input.string() +
          ": a record with an empty path (zero bytes after the last script: the archive's "
          "plain size does not match its data)");
    }
    if (!IsSafeRelativePath(entry.first)) {
      throw std::runtime_error(options.input.string() + ": script path \"" + entry.first +
                               "\" is not a plain relative path; nothing was written");
    }
    entries.push_back(&entry);
  }
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

  for (const auto* entry : entries) {
    const fs::path target = options.output / fs::path(entry->first);
    fs::create_directories(target.parent_path());
    WriteFile(target, entry->second.Bytes());
  }
  std::cout << "unpacked " << entries.size() << " scripts into " << options.output.string() << std::endl;
}

void AddCipherOptions(CLI::App& command, ScriptsOptions& options) {
  command.add_option("--key", options.key, "XXTEA key text (cut or zero-padded to 16 bytes)")
      ->capture_default_str();
  command.add_option("--sign", options.sign, "Marker that opens an enciphered archive")
      ->capture_default_str();
}

}  // namespace

void AddScriptsCommand(CLI::App& app) {
  auto options = std::make_shared<ScriptsOptions>();
  CLI::App* scripts =
      app.add_subcommand("scripts", "The script archive that the client reads its Lua scripts from");
  scripts->require_subcommand(1);

  CLI::App* pack = scripts->add_subcommand("pack", "Pack every .lua file below SRC_DIR into OUT_FILE");
  pack->add_option("SRC_DIR", options->input, "Folder of Lua scripts")
      ->required()
      ->check(CLI::ExistingDirectory);
  pack->add_option("OUT_FILE", options->output, "Archive to write")->required();
  pack->add_flag("--plain", options->plain, "Compress only, do not encipher");
  AddCipherOptions(*pack, *options);
  pack->callback([options] { Pack(*options); });

  CLI::App* unpack = scripts->add_subcommand("unpack", "Write every script of ARCHIVE below OUT_DIR");
  unpack->add_option("ARCHIVE", options->input, "Archive to read")->required()->check(CLI::ExistingFile);
  unpack->add_option("OUT_DIR", options->output, "Folder to write the scripts into")->required();
  AddCipherOptions(*unpack, *options);
  unpack->callback([options] { Unpack(*options); });
}

}  // namespace HarlPack
