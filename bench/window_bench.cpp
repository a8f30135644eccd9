// The window's own path from selecting a folder to the filled list: the real
// main window, shown, over the big folder of 100,000 files (and one of a
// million). It includes what the grid's fill measures (BM_GridFill: the
// listing, the view's reset, a paint) and everything the window adds around
// it: the tree's delayed change event, the log's reload, the worker thread
// and the position. Its ratio to BM_GridFill is the window's overhead. The
// clash check runs after the list is filled; BM_WindowListingChecked waits
// for it too.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellTree.h"
#include "bench/big_folder.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"

namespace glyphwash {

using testing::StartedWindow;
namespace {

using bench::BigFolder;
using bench::kFileCount;

// The window's own files in a sandbox: the big folder's table beside a
// made-up executable, an empty work folder on the desktop.
struct WindowHome {
  explicit WindowHome(const BigFolder& big) {
    std::string table;
    for (const std::u16string& line : big.table_lines) {
      table += NameToBytes(line) + "\r\n";
    }
    sandbox.WriteTable(table);
  }

  testing::Sandbox sandbox;
};

// Selects `folder` in the tree as a click does and serves events until the
// list shows `rows` rows and has been painted; with `checked`, until Apply is
// on as well, which waits for the clash check of a large folder's rows.
bool SelectAndWait(MainWindow& window, const std::u16string& folder, int rows,
                   bool checked = false) {
  auto* tree = window.findChild<ShellTree*>(QStringLiteral("tvShell"));
  auto* grid = window.findChild<RenameGrid*>(QStringLiteral("vlRenameList"));
  auto* apply = window.findChild<QAction*>(QStringLiteral("acRename"));
  if (!tree || !grid || !apply || !tree->SetPath(folder)) return false;
  QElapsedTimer patience;
  patience.start();
  while (grid->model()->rowCount() != rows || (checked && !apply->isEnabled())) {
    if (patience.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  grid->repaint();
  return true;
}

void WindowListing(benchmark::State& state, int files, bool checked) {
  BigFolder& big = BigFolder::Get(files);
  WindowHome home(big);
  RealFileSystem fs;
  StartedWindow window(home.sandbox.paths, fs);
  window.show();
  QCoreApplication::processEvents();
  const std::u16string empty = home.sandbox.Path("desktop/work");
  for (auto _ : state) {
    state.PauseTiming();
    const bool emptied = SelectAndWait(window, empty, 1);  // the empty list's blank row
    state.ResumeTiming();
    if (!emptied || !SelectAndWait(window, big.folder.Path16(), files, checked)) {
      state.SkipWithError("the list was not filled");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * files);
}

void BM_WindowListing(benchmark::State& state) { WindowListing(state, kFileCount, false); }
BENCHMARK(BM_WindowListing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same until Apply is on: the clash check that follows the filled list.
void BM_WindowListingChecked(benchmark::State& state) { WindowListing(state, kFileCount, true); }
BENCHMARK(BM_WindowListingChecked)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million entries, against BM_GridFillLarge: the progress dialog of a
// long listing is part of the path.
void BM_WindowListingLarge(benchmark::State& state) {
  WindowListing(state, bench::kLargeFileCount, false);
}
BENCHMARK(BM_WindowListingLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace glyphwash
