#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/WorkRunner.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/rename_rows.h"
#include "renaming/apply_renames.h"
#include "renaming/rename_log_file.h"
#include "renaming/rollback_renames.h"
#include "tests/support/temp_folder.h"
#include "util/encoded_name.h"

#if !defined(RENAME_NOREPLACE)
#include <linux/fs.h>
#endif

// A batch over a real folder of 100,000 files with accented names: Apply
// (renames, a log entry each, one save) and Rollback against a bare
// renameat2(RENAME_NOREPLACE) loop over the same pairs in the same order,
// and Apply also against the least a crash-proof log needs: each entry's
// bytes written to the log file before its rename. Each iteration leaves the
// folder as it found it, outside the timing.

namespace glyphwash {
namespace {

constexpr int kFiles = 100000;

struct BatchFixture {
  testing::TempFolder folder;
  testing::TempFolder data;
  RealFileSystem fs;
  std::vector<std::pair<std::u16string, std::u16string>> names;  // old, new
  std::vector<std::pair<std::string, std::string>> paths;        // old, new, as bytes

  BatchFixture() {
    for (int i = 0; i < kFiles; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%06d", i);
      const std::u16string n = NameFromBytes(number);
      names.emplace_back(u"Café Noël Ærøskøbing " + n + u".txt",
                         u"Cafe Noel AEroskobing " + n + u".txt");
      paths.emplace_back(folder.PathOf(NameToBytes(names.back().first)),
                         folder.PathOf(NameToBytes(names.back().second)));
      const int fd = open(paths.back().first.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
      if (fd < 0) throw std::runtime_error("cannot create " + paths.back().first);
      close(fd);
    }
  }

  std::u16string Folder() const { return folder.Path16(); }
  std::u16string LogPath() const { return data.Path16() + u"/glyphwash.log"; }
  // A log without the batch's record: Apply reads the file.
  std::unique_ptr<RenameLogFile> FreshLog() {
    unlink(NameToBytes(LogPath()).c_str());
    return std::make_unique<RenameLogFile>(fs, LogPath());
  }

  void FillRows(RenameRowStore& rows) const {
    rows.Clear();
    for (const auto& [old_name, new_name] : names) {
      rows.Add({EncodeName(old_name), new_name, EntryKind::File}).IgnoreError();  // distinct names
    }
  }
  // Renames every file forward (old -> new) or back; true when all went.
  bool RenameAll(bool forward) const {
    bool all = true;
    for (const auto& [old_path, new_path] : paths) {
      const std::string& from = forward ? old_path : new_path;
      const std::string& to = forward ? new_path : old_path;
      all &= renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
    }
    return all;
  }
};

BatchFixture& Fixture() {
  static BatchFixture fixture;
  return fixture;
}

// Apply, told of nothing (`progress` null) or reporting to the window's
// progress as the window's worker does.
void RunApply(benchmark::State& state, WorkProgress* progress) {
  BatchFixture& f = Fixture();
  RenameRowStore rows;
  for (auto _ : state) {
    state.PauseTiming();
    f.FillRows(rows);
    auto log = f.FreshLog();
    state.ResumeTiming();

    const CommandResult result = ApplyRenames(f.Folder(), rows, *log, f.fs, progress);

    state.PauseTiming();
    // A skipped benchmark must not touch the timer again.
    if (!result.messages.empty() || !f.RenameAll(false)) {
      state.SkipWithError("apply or restore failed");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_Apply(benchmark::State& state) { RunApply(state, nullptr); }
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the progress report costs Apply: the window reads it meanwhile, ten
// times a second, as its progress dialog does.
void BM_ApplyWithProgress(benchmark::State& state) {
  SharedProgress progress;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      benchmark::DoNotOptimize(progress.Read());
      std::this_thread::sleep_for(std::chrono::milliseconds(WorkRunner::kRefreshMs));
    }
  });
  RunApply(state, &progress);
  done = true;
  reader.join();
}
BENCHMARK(BM_ApplyWithProgress)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Rollback(benchmark::State& state) {
  BatchFixture& f = Fixture();
  RenameRowStore rows;
  for (auto _ : state) {
    state.PauseTiming();
    f.FillRows(rows);
    auto log = f.FreshLog();
    if (!ApplyRenames(f.Folder(), rows, *log, f.fs).messages.empty()) {
      state.SkipWithError("apply failed");
      break;
    }
    state.ResumeTiming();

    const std::vector<UserMessage> messages = RollbackRenames(f.Folder(), *log, f.fs).messages;

    state.PauseTiming();
    if (!messages.empty()) {
      state.SkipWithError("rollback failed");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_Rollback)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenameFloor(benchmark::State& state) {
  BatchFixture& f = Fixture();
  for (auto _ : state) {
    const bool renamed = f.RenameAll(true);
    state.PauseTiming();
    if (!renamed || !f.RenameAll(false)) {
      state.SkipWithError("rename or restore failed");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RenameFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// Apply's floor: the journal's write of each entry, ready-made, then the
// rename, and one sync at the end.
void BM_RenameAndRecordFloor(benchmark::State& state) {
  BatchFixture& f = Fixture();
  std::vector<std::string> records;
  records.reserve(kFiles);
  for (const auto& [old_name, new_name] : f.names) {
    records.push_back(NameToBytes(EncodeName(new_name)) + "=" + NameToBytes(EncodeName(old_name)) +
                      "\r\n");
  }
  const std::string log_path = NameToBytes(f.LogPath()) + ".floor";
  for (auto _ : state) {
    const int fd =
        open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    bool all = fd >= 0;
    for (std::size_t i = 0; i < records.size() && all; ++i) {
      all = write(fd, records[i].data(), records[i].size()) ==
                static_cast<ssize_t>(records[i].size()) &&
            renameat2(AT_FDCWD, f.paths[i].first.c_str(), AT_FDCWD, f.paths[i].second.c_str(),
                      RENAME_NOREPLACE) == 0;
    }
    all = all && fdatasync(fd) == 0;
    if (fd >= 0) close(fd);
    state.PauseTiming();
    if (!all || !f.RenameAll(false)) {
      state.SkipWithError("record, rename or restore failed");
      break;
    }
    state.ResumeTiming();
  }
  unlink(log_path.c_str());
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RenameAndRecordFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace glyphwash
