#pragma once
// Runs the host executable (or any command line) and gives back what it wrote, standard error included;
// the run must exit with 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

inline std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
  return output;
}

// The numbers after `prefix` on the first line of `output` that has it followed by a space.
inline std::vector<float> NumbersAfter(const std::string& output, const std::string& prefix) {
  std::vector<float> numbers;
  const std::size_t at = output.find(prefix + " ");
  if (at == std::string::npos) return numbers;
  std::istringstream line(output.substr(at + prefix.size(), output.find('\n', at) - at - prefix.size()));
  for (float value; line >> value;) numbers.push_back(value);
  return numbers;
}

}  // namespace TestSupport
