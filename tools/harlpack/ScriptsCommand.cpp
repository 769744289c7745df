// `harlpack scripts`: a folder of Lua scripts <-> the client's script archive. Packing takes every ".lua"
// file below the folder, in path order so the same folder always gives the same archive. Unpacking reads
// with the host's own record rules, streamed (each file is written while the archive decodes), so whatever
// the host would refuse, this refuses with the same message.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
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

// Writes each script as its record comes out of the decoder. A record that may not be written (an empty
// path, a path leaving the folder) or an unreadable archive undoes what was written, folders included, so
// a bad archive leaves nothing behind.
class UnpackSink : public HarlGame::ScriptRecordSink {
 public:
  explicit UnpackSink(const ScriptsOptions& options) : m_options(options) {}
  ~UnpackSink() override {
    if (!m_kept) Undo();
  }

  void Begin(const std::string& name) override {
    if (name.empty()) {
      throw std::runtime_error(
          m_options.input.string() +
          ": a record with an empty path (zero bytes after the last script: the archive's "
          "plain size does not match its data)");
    }
    if (!IsSafeRelativePath(name)) {
      throw std::runtime_error(m_options.input.string() + ": script path \"" + name +
                               "\" is not a plain relative path; nothing was written");
    }
    const fs::path target = m_options.output / fs::path(name);
    CreateFolders(target.parent_path());
    m_out.open(target, std::ios::binary | std::ios::trunc);
    if (!m_out) throw std::runtime_error("cannot write " + target.string());
    m_target = target;
    if (m_written.insert(target.string()).second) m_order.push_back(target);
  }
  void Data(std::span<const std::uint8_t> piece) override {
    m_out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
  }
  void End() override {
    m_out.close();
    if (!m_out) throw std::runtime_error("cannot write " + m_target.string());
  }

  void Keep() { m_kept = true; }
  std::size_t Count() const { return m_written.size(); }

 private:
  void CreateFolders(const fs::path& folder) {
    if (folder.empty() || fs::exists(folder)) return;
    CreateFolders(folder.parent_path());
    fs::create_directory(folder);
    m_folders.push_back(folder);
  }
  void Undo() {
    m_out.close();
    std::error_code ignored;
    for (const fs::path& file : m_order) fs::remove(file, ignored);
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) fs::remove(*it, ignored);
  }

  const ScriptsOptions& m_options;
  std::ofstream m_out;
  fs::path m_target;
  std::set<std::string> m_written;
  std::vector<fs::path> m_order;    // files written, in order
  std::vector<fs::path> m_folders;  // folders made, outermost first
  bool m_kept = false;
};

void Unpack(const ScriptsOptions& options) {
  UnpackSink sink(options);
  try {
    HarlGame::StreamScriptArchive(ReadFile(options.input), {true, options.key, options.sign}, sink);
  } catch (const HarlGame::ScriptArchiveError& error) {
    throw std::runtime_error(options.input.string() + ": " + error.what());
  }
  sink.Keep();
  std::cout << "unpacked " << sink.Count() << " scripts into " << options.output.string() << std::endl;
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
