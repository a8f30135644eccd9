// The window's own path from selecting a folder to the filled list: the real
// main window, shown, over the big folder of 100,000 files. It includes what
// the grid's fill measures (BM_GridFill: the listing, the view's reset, a
// paint) and everything the window adds around it: the tree's delayed change
// event, the log's reload, the worker thread, the clash check and the
// position. Its ratio to BM_GridFill is the window's overhead.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <string>

#include "app/Main.h"
#include "app/ShellTree.h"
#include "bench/big_folder.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "tests/support/sandbox.h"

namespace glyphwash {
namespace {

using bench::BigFolder;
using bench::kFileCount;

// The window's own files in a sandbox: the big folder's table beside a
// made-up executable, an empty work folder on the desktop.
struct WindowHome {
  WindowHome() {
    std::string table;
    for (const std::u16string& line : BigFolder::Get().table_lines) {
      table += NameToBytes(line) + "\r\n";
    }
    sandbox.WriteTable(table);
  }

  testing::Sandbox sandbox;
};

// Selects `folder` in the tree as a click does and serves events until the
// list shows `rows` rows and has been painted.
bool SelectAndWait(TfoMain& window, const std::u16string& folder, int rows) {
  auto* tree = window.findChild<TShellTreeView*>(QStringLiteral("tvShell"));
  auto* grid = window.findChild<RenameGrid*>(QStringLiteral("vlRenameList"));
  if (!tree || !grid || !tree->SetPath(folder)) return false;
  QElapsedTimer patience;
  patience.start();
  while (grid->model()->rowCount() != rows) {
    if (patience.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  grid->repaint();
  return true;
}

void BM_WindowListing(benchmark::State& state) {
  BigFolder& big = BigFolder::Get();
  WindowHome home;
  RealFileSystem fs;
  TfoMain window(home.sandbox.paths, fs);
  window.show();
  QCoreApplication::processEvents();
  const std::u16string empty = home.sandbox.Path("desktop/work");
  for (auto _ : state) {
    state.PauseTiming();
    const bool emptied = SelectAndWait(window, empty, 1);  // the empty list's blank row
    state.ResumeTiming();
    if (!emptied || !SelectAndWait(window, big.folder.Path16(), kFileCount)) {
      state.SkipWithError("the list was not filled");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_WindowListing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace glyphwash
