#pragma once
// Google Benchmark's start for cases that take microseconds on a shared machine: five repetitions of each
// case, interleaved at random, so that a slow moment of the machine spreads over every case instead of one.
// The defaults come first, so that the command line overrides them.
#include <benchmark/benchmark.h>

#include <vector>

namespace BenchSupport {

// Initialises the library with those defaults; false when the command line has arguments it does not know.
inline bool InitializeInterleaved(int argc, char** argv) {
  static std::vector<char*> args;
  args = {argv[0], const_cast<char*>("--benchmark_repetitions=5"),
          const_cast<char*>("--benchmark_enable_random_interleaving=true")};
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace BenchSupport
