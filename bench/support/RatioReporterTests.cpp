// The ratio reporter pairs each case with its reference whatever either's repetitions, and names the cases
// that have none.
#include "support/RatioReporter.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Run = benchmark::BenchmarkReporter::Run;

Run Timed(const std::string& function, const std::string& repetitions, double seconds) {
  Run run;
  run.run_name.function_name = function;
  run.run_name.iterations = "iterations:1";
  run.run_name.repetitions = repetitions;
  run.run_name.time_type = "real_time";
  run.iterations = 1;
  run.real_accumulated_time = seconds;
  run.time_unit = benchmark::kSecond;
  if (!repetitions.empty()) {
    run.run_type = Run::RT_Aggregate;
    run.aggregate_name = "median";
  }
  return run;
}

TEST(RatioReporterTest, PairsCasesWhateverTheirRepetitionsAndNamesThoseWithoutReference) {
  BenchSupport::RatioReporter reporter;
  std::ostringstream console;
  reporter.SetOutputStream(&console);
  reporter.SetErrorStream(&console);
  reporter.ReportRuns({Timed("Download/Reference", "repeats:5", 2.0),
                       Timed("Download/Ahead", "repeats:5", 1.0), Timed("Download/Paced", "", 4.0),
                       Timed("Upload/Fast", "repeats:3", 1.0)});
  using ::testing::ElementsAre;
  using ::testing::MatchesRegex;
  // By name: Download/Ahead, Download/Paced, Upload/Fast.
  EXPECT_THAT(reporter.RatioLines(),
              ElementsAre(MatchesRegex(" *Download/Ahead +0\\.5x"), MatchesRegex(" *Download/Paced +2x"),
                          MatchesRegex(" *Upload/Fast +no reference")));
}

}  // namespace
