#include "app/Startup.h"

#include <QApplication>

#include "app/MainWindow.h"
#include "util/UserMessageBox.h"

namespace glyphwash {

int RunGlyphwash(const AppPaths& paths, FileSystem& fs, const std::u16string& start_folder) {
  MainWindow window(paths, fs, start_folder);
  if (const Status& failure = window.StartupFailure(); !failure.ok()) {
    ShowError(nullptr, failure.message());
    return 1;
  }
  if (window.TerminationRequested()) return 1;
  window.show();
  return QApplication::exec();
}

}  // namespace glyphwash
