#include "app/Startup.h"

#include <QApplication>

#include "app/Main.h"
#include "util/UserMessageBox.h"

namespace glyphwash {

int RunGlyphwash(const AppPaths& paths, FileSystem& fs) {
  TfoMain window(paths, fs);
  if (const Status& failure = window.StartupFailure(); !failure.ok()) {
    ShowError(nullptr, failure.message());
    return 1;
  }
  if (window.TerminationRequested()) return 1;
  window.show();
  return QApplication::exec();
}

}  // namespace glyphwash
