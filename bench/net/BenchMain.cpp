// Runs the network benchmarks, then prints each measured case's time as a ratio of its reference case from
// the same run (case "X/Reference/args" is the reference of every case "X/<other>/args").
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <benchmark/benchmark.h>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the case; otherwise its one run.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        m_times[name] = run.GetAdjustedRealTime();
        m_fromMedian.insert(name);
      } else if (run.run_type == Run::RT_Iteration && m_fromMedian.count(name) == 0) {
        m_times[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nratio to the reference of the same run (time / reference time):\n");
    for (const auto& [name, time] : m_times) {
      // "Group/Variant/args..." is measured against "Group/Reference/args...".
      const std::size_t first = name.find('/');
      if (first == std::string::npos) continue;
      const std::size_t second = std::min(name.find('/', first + 1), name.size());
      const std::string variant = name.substr(first + 1, second - first - 1);
      if (variant == "Reference") continue;
      const auto reference = m_times.find(name.substr(0, first) + "/Reference" + name.substr(second));
      if (reference == m_times.end() || reference->second <= 0) continue;
      std::printf("  %-40s %6.2fx\n", name.c_str(), time / reference->second);
    }
  }

 private:
  std::map<std::string, double> m_times;
  std::set<std::string> m_fromMedian;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
