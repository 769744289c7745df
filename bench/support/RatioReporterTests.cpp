// The ratio reporter pairs each case with its reference whatever either's repetitions, and names the cases
// that have none.
#include "support/RatioReporter.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Run = benchmark::BenchmarkReporter::Run;

// Builds a finished run by hand, so the tests need no real benchmark. An empty `repetitions`
// leaves the run type at its default, a plain iteration run; otherwise the run becomes the median
// aggregate of a repeated case. With one iteration and seconds as the unit, the reporter reads
// back exactly `seconds`.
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
  // Set before ReportRuns, which also prints the usual console table; the string stream keeps that
  // table out of the test's own output.
  reporter.SetOutputStream(&console);
  reporter.SetErrorStream(&console);
  // Ahead gives 1.0 / 2.0 = 0.5. Paced has a single plain run, yet still pairs with the median of
  // the reference: 4.0 / 2.0 = 2.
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

// One run out of a repeated case. Timed gets an empty repetitions string so that it does not make
// an aggregate; the name's repetitions are filled in afterwards.
Run Iteration(const std::string& function, double seconds) {
  Run run = Timed(function, "", seconds);
  run.run_name.repetitions = "repeats:3";
  return run;
}

// Interleaved cases keep their fastest run; a net ratio takes the empty loop off both sides where asked.
TEST(RatioReporterTest, FastestRunsNetOfTheBaselineAndAims) {
  BenchSupport::RatioReporter reporter;
  std::ostringstream console;
  reporter.SetOutputStream(&console);
  reporter.SetErrorStream(&console);
  // Must precede ReportRuns, which picks the run to keep as the runs arrive; the baseline and the
  // aims are read only in RatioLines.
  reporter.KeepFastest();
  reporter.SubtractBaseline("EmptyLoop", {"MethodCall"});
  reporter.SetAim("MethodCall", "1.5x");
  reporter.ReportRuns({Iteration("EmptyLoop", 1.0), Iteration("EmptyLoop", 2.0),
                       Iteration("MethodCall/Reference", 3.0), Iteration("MethodCall/Reference", 5.0),
                       Iteration("MethodCall/Binding", 6.0), Iteration("MethodCall/Binding", 5.0),
                       Timed("MethodCall/Binding", "repeats:3", 0.5),  // an aggregate: not a run
                       Iteration("CallLua/Reference", 2.0), Iteration("CallLua/Binding", 3.0),
                       Iteration("Orphan/Binding", 1.0)});
  using ::testing::ElementsAre;
  using ::testing::MatchesRegex;
  // The fastest runs are EmptyLoop 1, Reference 3 and Binding 5, so the ratio is 5 / 3 = 1.6667
  // and the net (5 - 1) / (3 - 1) = 2. CallLua is not among the net groups and shows only 3 / 2.
  // EmptyLoop has no slash in its name and so gets no line.
  EXPECT_THAT(reporter.RatioLines(),
              ElementsAre(MatchesRegex(" *CallLua/Binding +1\\.5x"),
                          MatchesRegex(" *MethodCall/Binding +1\\.6667x +net +2x +aim 1\\.5x"),
                          MatchesRegex(" *Orphan/Binding +no reference")));
}

}  // namespace
