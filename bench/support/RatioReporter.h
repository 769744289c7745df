#pragma once
// The console report of Google Benchmark plus each case's time as a ratio of its reference in the same run:
// a case "Group/Variant/args" is measured against "Group/Reference/args", whatever the iterations,
// repetitions or time measured of either, and a case without one says "no reference". A case's time is the
// median of its repetitions when there are several, otherwise its one run, in seconds per iteration whatever
// unit it is reported in, or, once KeepFastest is set, the fastest of its runs (the least disturbed by the
// rest of the machine, for cases that run interleaved).
//
// Where every case of a group runs inside the same harness loop (a Lua loop, say), SubtractBaseline adds a
// net ratio: the baseline case's time (the empty loop) taken off both sides. SetAim prints a group's aim
// beside its ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace BenchSupport {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void KeepFastest() { m_fastest = true; }
  // For the cases of `groups`, also the ratio with the time of case `baseline` taken off both sides.
  void SubtractBaseline(std::string baseline, std::set<std::string> groups) {
    m_baseline = std::move(baseline);
    m_netGroups = std::move(groups);
  }
  void SetAim(const std::string& group, std::string aim) { m_aims[group] = std::move(aim); }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = CaseName(run.run_name);
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (m_fastest) {
        if (run.run_type != Run::RT_Iteration) continue;
        const auto [it, added] = m_seconds.emplace(name, seconds);
        if (!added) it->second = std::min(it->second, seconds);
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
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
      const std::string group = name.substr(0, first);
      const auto reference = m_seconds.find(group + "/Reference" + name.substr(second));
      char line[256];
      if (reference == m_seconds.end() || reference->second <= 0) {
        std::snprintf(line, sizeof line, "  %-44s %10s", name.c_str(), "no reference");
        lines.emplace_back(line);
        continue;
      }
      std::snprintf(line, sizeof line, "  %-44s %9.5gx", name.c_str(), time / reference->second);
      std::string text = line;
      const auto baseline = m_seconds.find(m_baseline);
      if (m_netGroups.count(group) != 0 && baseline != m_seconds.end() &&
          reference->second > baseline->second) {
        std::snprintf(line, sizeof line, "   net %9.5gx",
                      (time - baseline->second) / (reference->second - baseline->second));
        text += line;
      }
      if (const auto aim = m_aims.find(group); aim != m_aims.end()) text += "   aim " + aim->second;
      lines.push_back(std::move(text));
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
  bool m_fastest = false;
  std::string m_baseline;
  std::set<std::string> m_netGroups;
  std::map<std::string, std::string> m_aims;
};

}  // namespace BenchSupport
