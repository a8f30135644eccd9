#include "app/Startup.h"

#include <QApplication>

#include "app/MainWindow.h"
#include "util/UserMessageBox.h"

namespace glyphwash {

int RunGlyphwash(const AppPaths& paths, FileSystem& fs, const std::u16string& start_folder) {
  MainWindow window(paths, fs, start_folder);
  if (const std::optional<UserMessage>& failure = window.StartupFailure()) {
    ShowUserMessage(nullptr, *failure);
    return 1;
  }
  window.show();
  return QApplication::exec();
}

}  // namespace glyphwash
