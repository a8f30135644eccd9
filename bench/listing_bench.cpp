#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/big_folder.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/listing.h"
#include "renamelist/rename_rows.h"
#include "renamelist/subst_table.h"
#include "renaming/rename_log_file.h"

namespace glyphwash {
namespace {

using bench::BigFolder;
using bench::kFileCount;

void BM_Listing(benchmark::State& state) {
  BigFolder& big = BigFolder::Get();
  RealFileSystem fs;
  RenameLogFile log(fs, big.folder.Path16() + u"/none.log");
  RenameRowStore rows;
  for (auto _ : state) {
    ListingResult result = ListRenameRows(big.folder.Path16(), big.table, false,
                                          log.HasRecord(big.folder.Path16()), fs, rows);
    benchmark::DoNotOptimize(result);
    if (rows.Count() != kFileCount) {
      state.SkipWithError("wrong row count");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_Listing)->Unit(benchmark::kMillisecond);

// What any listing of the folder costs at least: read the entries, take each
// one's kind from the directory entry (asking the file system only where it
// does not say, as the listing does), and sort folders first, then the names
// without regard to case.
void BM_ListingFloor(benchmark::State& state) {
  BigFolder& big = BigFolder::Get();
  std::vector<std::pair<bool, std::string>> names;  // {file, name}
  for (auto _ : state) {
    names.clear();
    DIR* dir = opendir(big.folder.Path().c_str());
    if (dir == nullptr) {
      state.SkipWithError("cannot open folder");
      break;
    }
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      bool folder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat status {};
        if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        folder = S_ISDIR(status.st_mode);
      }
      names.emplace_back(!folder, entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return strcasecmp(a.second.c_str(), b.second.c_str()) < 0;
    });
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_ListingFloor)->Unit(benchmark::kMillisecond);

// One name of about 20 code units per iteration, the names taken in turn so
// that the lookups see the mix of a real folder.
template <typename Filter>
void FilterEachName(benchmark::State& state, Filter filter) {
  BigFolder& big = BigFolder::Get();
  std::size_t units = 0;
  for (std::size_t i = 0; i < 1000; ++i) units += big.names[i].size();
  state.counters["units_per_name"] = static_cast<double>(units) / 1000;
  std::size_t i = 0;
  for (auto _ : state) {
    filter(big.names[i]);
    i = i + 1 == big.names.size() ? 0 : i + 1;
  }
  std::size_t characters = 0;
  for (const std::u16string& line : big.table.Lines())
    characters += line.size() - line.find(u'=') - 1;
  state.counters["table_lines"] = static_cast<double>(big.table.Lines().size());
  state.counters["table_chars"] = static_cast<double>(characters);
  state.SetItemsProcessed(state.iterations());
}

void BM_FilterName(benchmark::State& state) {
  const SubstTable& table = BigFolder::Get().table;
  FilterEachName(state, [&](const std::u16string& name) {
    std::u16string proposal = table.FilterName(name);
    benchmark::DoNotOptimize(proposal);
  });
}
BENCHMARK(BM_FilterName);

// What any function that returns a new string per name costs at least: the
// name copied into one.
void BM_FilterNameFloor(benchmark::State& state) {
  FilterEachName(state, [](const std::u16string& name) {
    std::u16string copy(name);
    benchmark::DoNotOptimize(copy);
  });
}
BENCHMARK(BM_FilterNameFloor);

// The listing's own way: one proposal buffer, reused name after name.
void BM_FilterNameInto(benchmark::State& state) {
  const SubstTable& table = BigFolder::Get().table;
  std::u16string proposal;
  FilterEachName(state, [&](const std::u16string& name) {
    table.FilterNameInto(name, proposal);
    benchmark::DoNotOptimize(proposal);
  });
}
BENCHMARK(BM_FilterNameInto);

// The floor of that: each name copied into the reused buffer.
void BM_FilterNameIntoFloor(benchmark::State& state) {
  std::u16string copy;
  FilterEachName(state, [&](const std::u16string& name) {
    copy.assign(name);
    benchmark::DoNotOptimize(copy);
  });
}
BENCHMARK(BM_FilterNameIntoFloor);

}  // namespace
}  // namespace glyphwash
