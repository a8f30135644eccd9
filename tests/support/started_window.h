#pragma once

// For the window tests: the main window as the program's start builds it,
// with the rename log and the table loaded first, as the start loads them
// (app/window_main.cpp). A start that fails ends the run: every check after
// it would fail for the wrong reason. Tests of a failing start run the start
// itself (RunWindow).

#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/MainWindow.h"
#include "renaming/program_files.h"

namespace glyphwash::testing {

class StartedWindow : public MainWindow {
 public:
  StartedWindow(const AppPaths& paths, FileSystem& fs, std::u16string start_folder = {})
      : StartedWindow(paths, fs, Load(paths, fs), std::move(start_folder)) {}

 private:
  struct Loaded {
    std::unique_ptr<RenameLogFile> log;
    SubstTable table;
    std::u16string table_path;
  };

  static Loaded Load(const AppPaths& paths, FileSystem& fs) {
    Loaded loaded{std::make_unique<RenameLogFile>(fs, paths.log_file), {}, {}};
    if (const std::optional<UserMessage> failure =
            StartProgram(paths, fs, true, *loaded.log, &loaded.table, &loaded.table_path)) {
      qFatal("the start failed: %s", QString::fromStdU16String(failure->text).toUtf8().constData());
    }
    return loaded;
  }

  StartedWindow(const AppPaths& paths, FileSystem& fs, Loaded loaded, std::u16string start_folder)
      : MainWindow(paths, fs, std::move(loaded.log), std::move(loaded.table),
                   std::move(loaded.table_path), std::move(start_folder)) {}
};

}  // namespace glyphwash::testing
