// The benchmarks' own main. The application object the grid benchmarks need
// lives here, so it is gone before the exit handlers run (a static one
// outlived Qt's own teardown and crashed the exit), and the shared folders,
// statics of their own, are removed on every ordinary exit. At the end it
// prints how far each measurement is from its floor: after the console's
// table, or on stderr when --benchmark_format asks for JSON or CSV, which
// tools read from stdout.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Passes everything on to the reporter --benchmark_format chose, and
// remembers each benchmark's time per iteration: the median where
// repetitions were asked for, else the single run.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit RatioReporter(std::unique_ptr<BenchmarkReporter> display)
      : display_(std::move(display)) {}

  // The console's own format: the ratios belong after its table.
  bool IsConsole() const {
    return dynamic_cast<const benchmark::ConsoleReporter*>(display_.get()) != nullptr;
  }

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void Finalize() override { display_->Finalize(); }

  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }

  void PrintRatios(std::FILE* out) const {
    // {measured, floor}
    static const char* const kPairs[][2] = {
        {"BM_Listing", "BM_ListingFloor"},       {"BM_Apply", "BM_RenameAndRecordFloor"},
        {"BM_Apply", "BM_RenameFloor"},          {"BM_ApplyWithProgress", "BM_Apply"},
        {"BM_Rollback", "BM_RenameFloor"},       {"BM_GridFill", "BM_Listing"},
        {"BM_WindowListing", "BM_GridFill"},     {"BM_WindowListingChecked", "BM_GridFill"},
        {"BM_WindowListingLarge", "BM_GridFillLarge"},
        {"BM_LogSave", "BM_LogSaveFloor"},
        {"BM_LogLoad", "BM_LogLoadFloor"},
        {"BM_FilterName", "BM_FilterNameFloor"}, {"BM_FilterNameInto", "BM_FilterNameIntoFloor"},
    };
    for (const auto& [measured, floor] : kPairs) {
      const auto m = times_.find(measured);
      const auto f = times_.find(floor);
      if (m == times_.end() || f == times_.end() || f->second <= 0) continue;
      std::fprintf(out, "%-17s %5.2fx %s\n", measured, m->second / f->second, floor);
    }
  }

 private:
  std::unique_ptr<BenchmarkReporter> display_;
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(
      std::unique_ptr<benchmark::BenchmarkReporter>(benchmark::CreateDefaultDisplayReporter()));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::fflush(stdout);
  reporter.PrintRatios(reporter.IsConsole() ? stdout : stderr);
  benchmark::Shutdown();
  return 0;
}
