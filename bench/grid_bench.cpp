// The rename grid with a folder of 100,000 entries: filling it (the listing
// into the grid's rows, the view's reset and the first paint), to compare
// with BM_Listing of the same folder, and scrolling through it. The grid runs on
// the offscreen platform unless another one is asked for.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <string>

#include "bench/big_folder.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "renamelist/RenameListModel.h"
#include "renamelist/listing.h"
#include "renamelist/subst_table.h"
#include "renaming/rename_log_file.h"

namespace glyphwash {
namespace {

using bench::BigFolder;
using bench::kFileCount;

// The grid at the list's designed size, shown, over a big folder.
struct ShownGrid {
  explicit ShownGrid(int files = kFileCount) : big(BigFolder::Get(files)) {
    grid.resize(571, 452);
    grid.show();
  }

  // The folder listed into the grid's rows, as the window does it.
  ListingResult List() {
    ListingResult result;
    model.Rebuild([&](RenameRowStore& rows) {
      result = ListRenameRows(big.folder.Path16(), big.table, false,
                              log.HasRecord(big.folder.Path16()), fs, rows);
    });
    return result;
  }

  BigFolder& big;
  RealFileSystem fs;
  RenameLogFile log{fs, big.folder.Path16() + u"/none.log"};
  RenameListModel model{NameComparison::Exact};
  RenameGrid grid{model};
};

// What the window does on a listing: the rows go into the grid's store
// inside a model reset, the position is set, and the visible grid is painted.
void GridFill(benchmark::State& state, int files) {
  ShownGrid shown(files);
  RenameGrid& grid = shown.grid;
  QCoreApplication::processEvents();
  for (auto _ : state) {
    const ListingResult result = shown.List();
    grid.SetPosition(PositionAfterListing(false, grid.Position(), grid.GridRowCount()));
    grid.repaint();
    benchmark::DoNotOptimize(result);
    if (grid.GridRowCount() != files + 1) {
      state.SkipWithError("wrong row count");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * files);
}

void BM_GridFill(benchmark::State& state) { GridFill(state, kFileCount); }
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond);

// The same with a million entries: the floor of BM_WindowListingLarge.
void BM_GridFillLarge(benchmark::State& state) { GridFill(state, bench::kLargeFileCount); }
BENCHMARK(BM_GridFillLarge)->Unit(benchmark::kMillisecond);

// One page down through the filled grid and its repaint.
void BM_GridScrollPage(benchmark::State& state) {
  ShownGrid shown;
  RenameGrid& grid = shown.grid;
  shown.List();
  grid.SetPosition({1, 1});
  QCoreApplication::processEvents();
  QScrollBar& scroll = *grid.verticalScrollBar();
  for (auto _ : state) {
    const int next = scroll.value() + scroll.pageStep();
    scroll.setValue(next > scroll.maximum() ? 0 : next);
    grid.repaint();
  }
}
BENCHMARK(BM_GridScrollPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glyphwash
