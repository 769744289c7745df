#pragma once
// The console report of Google Benchmark plus each case's time as a ratio of its reference in the same run:
// a case "Group/Variant/args" is measured against "Group/Reference/args", whatever the iterations,
// repetitions or time measured of either, and a case without one says "no reference". A case's time is the
// median of its repetitions when there are several, otherwise its one run, in seconds per iteration whatever
// unit it is reported in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace BenchSupport {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = CaseName(run.run_name);
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        m_seconds[name] = seconds;
        m_fromMedian.insert(name);
      } else if (run.run_type == Run::RT_Iteration && m_fromMedian.count(name) == 0) {
        m_seconds[name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration by case name ("Group/Variant/args", and "/threads:N" when set).
  const std::map<std::string, double>& Seconds() const { return m_seconds; }

  // One line per grouped case other than a reference: its ratio, or "no reference".
  std::vector<std::string> RatioLines() const {
    std::vector<std::string> lines;
    for (const auto& [name, time] : m_seconds) {
      const std::size_t first = name.find('/');
      if (first == std::string::npos) continue;
      const std::size_t second = std::min(name.find('/', first + 1), name.size());
      if (name.compare(first + 1, second - first - 1, "Reference") == 0) continue;
      const auto reference = m_seconds.find(name.substr(0, first) + "/Reference" + name.substr(second));
      char line[256];
      if (reference == m_seconds.end() || reference->second <= 0) {
        std::snprintf(line, sizeof line, "  %-44s %10s", name.c_str(), "no reference");
      } else {
        std::snprintf(line, sizeof line, "  %-44s %9.5gx", name.c_str(), time / reference->second);
      }
      lines.emplace_back(line);
    }
    return lines;
  }

  void PrintRatios(const char* title) const {
    std::printf("\n%s\n", title);
    for (const std::string& line : RatioLines()) std::printf("%s\n", line.c_str());
  }

 private:
  static std::string CaseName(const benchmark::BenchmarkName& name) {
    std::string text = name.function_name;
    for (const std::string* part : {&name.args, &name.threads}) {
      if (!part->empty()) text += "/" + *part;
    }
    return text;
  }

  std::map<std::string, double> m_seconds;
  std::set<std::string> m_fromMedian;
};

}  // namespace BenchSupport
