// The rename grid with a folder of 100,000 entries: filling it (the listing
// into the grid's rows, the view's reset and the first paint) against the
// core listing of the same folder, and scrolling through it. The grid runs on
// the offscreen platform unless another one is asked for.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "renamelist/RenameListModel.h"
#include "renamelist/listing.h"
#include "renamelist/subst_table.h"
#include "renaming/rename_log_file.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

constexpr int kEntries = 100000;

QApplication& Application() {
  static int argc = 1;
  static char name[] = "glyphwash_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  return application;
}

// 100,000 files named like "Crème_Señal_01234.jpg", about a third of them
// without accents, and a table that takes the accents off.
struct GridFolder {
  testing::TempFolder folder;
  SubstTable table{{u"a=àáâãäå", u"A=ÀÁÂÃÄÅ", u"c=ç", u"C=Ç", u"e=èéêë", u"E=ÈÉÊË", u"i=ìíîï",
                    u"n=ñ", u"N=Ñ", u"o=òóôõöø", u"O=ÒÓÔÕÖØ", u"u=ùúûü", u"U=ÙÚÛÜ", u"ss=ß"}};

  GridFolder() {
    static const char* const kWords[] = {
        "Crème",  "Señal",   "Façade",  "Müller", "Straße",  "Año", "Photo", "Report",
        "Budget", "Invoice", "Holiday", "Café",   "Ålesund", "Zoë", "Niño",  "Garçon"};
    static const char* const kExtensions[] = {".jpg", ".txt", ".pdf", ".mp3", ".docx"};
    std::mt19937 rng(2024);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<std::size_t> extension(0, std::size(kExtensions) - 1);
    char number[8];
    for (int i = 0; i < kEntries; ++i) {
      std::snprintf(number, sizeof number, "%05d", i);
      const std::string name = std::string(kWords[word(rng)]) + "_" + kWords[word(rng)] + "_" +
                               number + kExtensions[extension(rng)];
      const int fd = open(folder.PathOf(name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
      if (fd < 0) throw std::runtime_error("cannot create " + name);
      close(fd);
    }
  }

  static GridFolder& Get() {
    static GridFolder instance;
    return instance;
  }
};

// The core listing alone, the measure the grid is held to.
void BM_GridFolderListing(benchmark::State& state) {
  GridFolder& big = GridFolder::Get();
  RealFileSystem fs;
  RenameLogFile log(fs, big.folder.Path16() + u"/none.log");
  RenameRowStore rows;
  for (auto _ : state) {
    ListingResult result = ListFolder(big.folder.Path16(), big.table, false, log, fs, rows);
    benchmark::DoNotOptimize(result);
    if (rows.Count() != kEntries) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_GridFolderListing)->Unit(benchmark::kMillisecond);

// What the window does on a listing: the rows go into the grid's store
// inside a model reset, the position is set, and the visible grid is painted.
void BM_GridFill(benchmark::State& state) {
  Application();
  GridFolder& big = GridFolder::Get();
  RealFileSystem fs;
  RenameLogFile log(fs, big.folder.Path16() + u"/none.log");
  RenameListModel model(NameComparison::Exact);
  RenameGrid grid(model);
  grid.resize(571, 452);
  grid.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    ListingResult result;
    model.Rebuild([&](RenameRowStore& rows) {
      result = ListFolder(big.folder.Path16(), big.table, false, log, fs, rows);
    });
    grid.SetPosition(PositionAfterListing(false, grid.Position(), grid.GridRowCount()));
    grid.repaint();
    benchmark::DoNotOptimize(result);
    if (grid.GridRowCount() != kEntries + 1) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond);

// One page down through the filled grid and its repaint.
void BM_GridScrollPage(benchmark::State& state) {
  Application();
  GridFolder& big = GridFolder::Get();
  RealFileSystem fs;
  RenameLogFile log(fs, big.folder.Path16() + u"/none.log");
  RenameListModel model(NameComparison::Exact);
  RenameGrid grid(model);
  grid.resize(571, 452);
  grid.show();
  model.Rebuild([&](RenameRowStore& rows) {
    ListFolder(big.folder.Path16(), big.table, false, log, fs, rows);
  });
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
