// docs/getting-started.md, followed as a new user would: every `sh` block of the page, in order, in one
// shell in an empty scratch folder, with the tools of this build first on PATH. The lines of the `text`
// block after a command block must appear, in that order, in what the block printed ("..." in a line
// stands for any text). The ports of the page are swapped for free ones, so the run needs nothing of the
// machine.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace ToolTests {
namespace {

namespace fs = std::filesystem;

struct GuideStep {
  std::string commands;
  std::vector<std::string> expected;  // lines
  int line = 0;                       // of the command block in the page, for messages
};

std::vector<GuideStep> ReadGuide(const fs::path& page) {
  std::ifstream in(page);
  std::vector<GuideStep> steps;
  std::string line;
  int number = 0;
  std::string fence;  // "sh" or "text" while inside such a block
  while (std::getline(in, line)) {
    ++number;
    if (fence.empty()) {
      if (line == "```sh") {
        fence = "sh";
        steps.push_back({"", {}, number});
      } else if (line == "```text" && !steps.empty()) {
        fence = "text";
      }
      continue;
    }
    if (line == "```") {
      fence.clear();
    } else if (fence == "sh") {
      steps.back().commands += line + "\n";
    } else if (!line.empty()) {
      steps.back().expected.push_back(line);
    }
  }
  return steps;
}

std::uint16_t FreePort() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

std::string ReplacePort(const std::string& text, const std::string& port, std::uint16_t free) {
  return std::regex_replace(text, std::regex("\\b" + port + "\\b"), std::to_string(free));
}

bool Matches(const std::string& pattern, const std::string& line) {
  std::string expression;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 3, "...") == 0) {
      expression += ".*";
      i += 2;
    } else if (std::string("\\^$.|?*+()[]{}").find(pattern[i]) != std::string::npos) {
      expression += std::string("\\") + pattern[i];
    } else {
      expression += pattern[i];
    }
  }
  return std::regex_match(line, std::regex(expression));
}

TEST(GettingStarted, TheGuideWorksAsWritten) {
  std::vector<GuideStep> steps = ReadGuide(fs::path(HARL_SOURCE_DIR) / "docs" / "getting-started.md");
  ASSERT_GE(steps.size(), 8u) << "the guide's command blocks were not found";

  const std::uint16_t gamePort = FreePort();
  const std::uint16_t updatePort = FreePort();
  ScratchFolder scratch;
  std::ostringstream script;
  script << "set -e\n"
         << "trap 'kill $(jobs -p) 2>/dev/null || true' EXIT\n"
         << "export PATH=" << Quoted(fs::path(HARLPACK_PATH).parent_path()) << ":\"$PATH\"\n";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    for (std::string* text : {&steps[i].commands}) {
      *text = ReplacePort(ReplacePort(*text, "7000", gamePort), "8080", updatePort);
    }
    for (std::string& line : steps[i].expected) {
      line = ReplacePort(ReplacePort(line, "7000", gamePort), "8080", updatePort);
    }
    script << "echo '@@ step " << i << "'\n" << steps[i].commands;
  }
  script << "echo '@@ end'\n";
  std::ofstream(scratch.Root() / "guide.sh") << script.str();

  const RunResult run = RunCommand("cd " + Quoted(scratch.Root()) + " && bash guide.sh");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("@@ end"), std::string::npos) << run.output;

  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string begin = "@@ step " + std::to_string(i) + "\n";
    const std::size_t from = run.output.find(begin);
    ASSERT_NE(from, std::string::npos) << "the block at line " << steps[i].line << " never ran\n"
                                       << run.output;
    const std::size_t to = run.output.find("@@ ", from + begin.size());
    std::istringstream printed(run.output.substr(from + begin.size(), to - from - begin.size()));
    std::size_t next = 0;
    for (std::string line; next < steps[i].expected.size() && std::getline(printed, line);) {
      if (Matches(steps[i].expected[next], line)) ++next;
    }
    EXPECT_EQ(next, steps[i].expected.size())
        << "the block at line " << steps[i].line << " did not print, in this order:\n  "
        << (next < steps[i].expected.size() ? steps[i].expected[next] : "") << "\nit printed:\n"
        << run.output.substr(from, to - from);
  }
}

}  // namespace
}  // namespace ToolTests
