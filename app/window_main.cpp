/*
 * Turns the command's arguments into a start folder, prepares the log and table, then blocks in
 * Qt's event loop until it ends. The entry function owns the QApplication and file system that
 * RunWindow borrows, so both outlive the window.
 */
#include "app/window_main.h"

#include <QApplication>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/MainWindow.h"
#include "cli/command_line.h"
#include "platform/environment.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/subst_table.h"
#include "renaming/program_files.h"
#include "renaming/rename_log_file.h"
#include "util/QtTranslation.h"
#include "util/UserMessageBox.h"

namespace glyphwash {

int RunWindow(const AppPaths& paths, FileSystem& fs, std::u16string start_folder) {
  auto log = std::make_unique<RenameLogFile>(fs, paths.log_file);
  SubstTable table;
  std::u16string table_path;
  if (const std::optional<UserMessage> failure =
          StartProgram(paths, fs, true, *log, &table, &table_path)) {
    // No window exists yet, so the message has no parent.
    ShowUserMessage(nullptr, *failure);
    return 1;
  }
  // Moved only after StartProgram has used the log and filled the table and path; all three are
  // spent here afterwards.
  MainWindow window(paths, fs, std::move(log), std::move(table), std::move(table_path),
                    std::move(start_folder));
  window.show();
  return QApplication::exec();
}

}  // namespace glyphwash

extern "C" int glyphwash_window_main(int argc, char* argv[]) {
  // Copied before QApplication is built, as its constructor may remove options it recognises from
  // argv. Skipping argv[0] needs argc of at least 1: `glyphwash docs` gives just "docs".
  const std::vector<std::string> args(argv + 1, argv + argc);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Glyphwash"));
  glyphwash::ProcessEnvironment environment;
  glyphwash::StartWindowTranslation(environment.ExecutablePath());
  glyphwash::RealFileSystem file_system;
  // `glyphwash FOLDER` (a file manager's "Open With"): the folder as a
  // command names it. Without a working folder a relative one stays as
  // given, and the window says that it cannot be opened.
  std::u16string start_folder;
  if (!args.empty()) {
    glyphwash::Result<std::u16string> folder =
        glyphwash::ResolveFolder(args.front(), glyphwash::CurrentFolder(environment));
    start_folder = folder.ok() ? std::move(folder).value() : glyphwash::NameFromBytes(args.front());
  }
  // A temporary passed as the paths lives until RunWindow returns, so its reference holds
  // throughout the loop.
  return glyphwash::RunWindow(glyphwash::AppPathsFor(environment, file_system), file_system,
                              std::move(start_folder));
}
