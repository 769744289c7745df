#pragma once
// Runs a tool command line through the shell and keeps its exit code and everything it printed (standard
// output and error together), and a scratch folder removed at the end of a test.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace ToolTests {

// The packer as the start of a shell command line.
inline const std::string kHarlpack = std::string("'") + HARLPACK_PATH + "' ";

struct RunResult {
  int exitCode = -1;
  std::string output;
};

inline RunResult RunCommand(const std::string& command) {
  RunResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.output.append(chunk, n);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A path as one shell word.
inline std::string Quoted(const std::filesystem::path& path) {
  std::string word(1, '\'');
  word.append(path.string()).push_back('\'');
  return word;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    m_root = std::filesystem::temp_directory_path() / ("harl-tools-" + std::to_string(random()));
    std::filesystem::create_directories(m_root);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Root() const { return m_root; }
  std::filesystem::path Write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  std::filesystem::path m_root;
};

}  // namespace ToolTests
