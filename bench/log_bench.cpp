/*
 * Measures how fast a large rename log is saved and loaded, pairing each operation with a bare
 * stdio floor. The four benchmarks share one fixture, which is built on first use and fetched
 * before the timed loop, so building it is not measured. Each rate is computed from the same
 * serialized size, which makes the figures directly comparable. Both load benchmarks first write
 * the file they read, so each can run alone or in any order.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/rename_log_file.h"
#include "tests/support/temp_folder.h"

// A log with one record of 100,000 entries, saved and loaded, against plain
// stdio writing and reading the same bytes. Save is durable, so the write
// floor syncs the file too; Save also renames a temporary file over the log
// and syncs the folder, which the floor does not.

namespace glyphwash {
namespace {

constexpr int kEntries = 100000;

// Members are initialised in declaration order, so folder and fs must stay above log, whose
// construction uses both.
struct LogFixture {
  testing::TempFolder folder;
  RealFileSystem fs;
  std::unique_ptr<RenameLogFile> log;
  std::string bytes;

  LogFixture() : log(std::make_unique<RenameLogFile>(fs, folder.Path16() + u"/glyphwash.log")) {
    const std::u16string record = folder.Path16() + u"/Photos/Trip Noël";
    for (int i = 0; i < kEntries; ++i) {
      const std::string n = std::to_string(i);
      // Decimal digits are ASCII, so widening char by char gives valid UTF-16.
      const std::u16string number(n.begin(), n.end());
      log->WriteEntry(record,
                      {u"Cafe Noel = " + number + u".jpg", u"Café Noël = " + number + u".jpg"});
    }
    bytes = log->Serialize();
  }
  std::string PlainPath() const { return folder.PathOf("plain.log"); }
};

LogFixture& Fixture() {
  static LogFixture fixture;
  return fixture;
}

void BM_LogSave(benchmark::State& state) {
  LogFixture& f = Fixture();
  for (auto _ : state) {
    if (!f.log->Save().ok()) {
      state.SkipWithError("save failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}
BENCHMARK(BM_LogSave)->Unit(benchmark::kMillisecond);

void BM_LogSaveFloor(benchmark::State& state) {
  LogFixture& f = Fixture();
  for (auto _ : state) {
    std::FILE* file = std::fopen(f.PlainPath().c_str(), "wb");
    std::fwrite(f.bytes.data(), 1, f.bytes.size(), file);
    // fsync sees only what the kernel holds, so the stdio buffer has to be emptied first.
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}
BENCHMARK(BM_LogSaveFloor)->Unit(benchmark::kMillisecond);

void BM_LogLoad(benchmark::State& state) {
  LogFixture& f = Fixture();
  // Untimed; after an error here the loop below runs no iterations.
  if (!f.log->Save().ok()) state.SkipWithError("save failed");
  // A second object does the loading, which leaves the fixture's log as it was built.
  RenameLogFile loaded(f.fs, f.log->Path());
  for (auto _ : state) {
    if (!loaded.Load().ok()) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(loaded.HasRecord(u"/"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}
BENCHMARK(BM_LogLoad)->Unit(benchmark::kMillisecond);

void BM_LogLoadFloor(benchmark::State& state) {
  LogFixture& f = Fixture();
  std::FILE* out = std::fopen(f.PlainPath().c_str(), "wb");
  std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
  std::fclose(out);
  // Kept across iterations: the size stays the same, so only the first resize allocates.
  std::string bytes;
  for (auto _ : state) {
    std::FILE* file = std::fopen(f.PlainPath().c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(std::ftell(file)));
    // Without going back to the start, fread would find nothing left to read.
    std::fseek(file, 0, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.bytes.size()));
}
BENCHMARK(BM_LogLoadFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glyphwash
