// Runs the network benchmarks, then prints each measured case's time as a ratio of its reference case from
// the same run (case "X/Reference/args" is the reference of every case "X/<other>/args").
#include "support/RatioReporter.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchSupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios("ratio to the reference of the same run (time / reference time):");
  benchmark::Shutdown();
  return 0;
}
