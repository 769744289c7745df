#pragma once
// Archive pieces made without the host's writer: records laid out by hand, LZMA streams from the xz
// tool, XXTEA blocks from the reference routine. What the host reads from these, it reads from any tool.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "XxteaReference.h"

namespace ScriptArchiveFixtures {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline void AppendI32(Bytes& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

inline void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// One record with an explicit name length, so tests can write lengths that do not match the name.
inline Bytes Record(std::string_view name, std::int32_t nameLength, std::string_view data) {
  Bytes out;
  AppendI32(out, nameLength);
  Append(out, ToBytes(name));
  AppendI32(out, static_cast<std::int32_t>(data.size()));
  Append(out, ToBytes(data));
  return out;
}

inline Bytes Record(std::string_view name, std::string_view data) {
  return Record(name, static_cast<std::int32_t>(name.size()), data);
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("harl-lua-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

struct CommandResult {
  int exitCode = -1;
  Bytes output;
};

// Runs a shell command and collects its standard output.
inline CommandResult RunCommandResult(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run: " << command;
    return result;
  }
  std::array<std::uint8_t, 65536> chunk;
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    result.output.insert(result.output.end(), chunk.begin(),
                         chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs a shell command and returns its standard output; fails the test on a non-zero exit.
inline Bytes RunCommand(const std::string& command) {
  CommandResult result = RunCommandResult(command);
  EXPECT_EQ(result.exitCode, 0) << command;
  return std::move(result.output);
}

// The stand-alone LZMA stream the xz tool makes (unknown size in the header, an end marker).
inline Bytes XzLzma(const Bytes& data, const std::string& options = "") {
  TempDir dir;
  const auto input = dir.Path() / "input";
  WriteFile(input, data);
  return RunCommand("xz --format=lzma --stdout " + options + " '" + input.string() + "'");
}

// Enciphers the common byte-array way with the reference routine: zero-pad, length word, little-endian.
inline Bytes ReferenceEncipher(const Bytes& plain, std::string_view keyText) {
  std::uint8_t keyBytes[16] = {};
  std::memcpy(keyBytes, keyText.data(), std::min<std::size_t>(keyText.size(), 16));
  std::uint32_t key[4];
  for (int i = 0; i < 4; ++i) {
    key[i] = static_cast<std::uint32_t>(keyBytes[4 * i]) |
             static_cast<std::uint32_t>(keyBytes[4 * i + 1]) << 8 |
             static_cast<std::uint32_t>(keyBytes[4 * i + 2]) << 16 |
             static_cast<std::uint32_t>(keyBytes[4 * i + 3]) << 24;
  }
  const std::size_t dataWords = (plain.size() + 3) / 4;
  std::vector<std::uint32_t> words(dataWords + 1, 0);
  for (std::size_t i = 0; i < plain.size(); ++i)
    words[i / 4] |= static_cast<std::uint32_t>(plain[i]) << (8 * (i % 4));
  words[dataWords] = static_cast<std::uint32_t>(plain.size());
  XxteaReference::Btea(words.data(), static_cast<long>(words.size()), key);
  Bytes out;
  for (std::uint32_t word : words) AppendI32(out, static_cast<std::int32_t>(word));
  return out;
}

// plainSize, then the optional marker, then the payload.
inline Bytes Archive(std::int32_t plainSize, std::string_view marker, const Bytes& payload) {
  Bytes out;
  AppendI32(out, plainSize);
  Append(out, ToBytes(marker));
  Append(out, payload);
  return out;
}

}  // namespace ScriptArchiveFixtures
