#include "app/window_main.h"

#include <QApplication>
#include <string>
#include <vector>

#include "app/AppPaths.h"
#include "app/Startup.h"
#include "cli/command_line.h"
#include "platform/environment.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"

extern "C" int glyphwash_window_main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Glyphwash"));
  glyphwash::ProcessEnvironment environment;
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
  return glyphwash::RunGlyphwash(glyphwash::AppPathsFor(environment, file_system), file_system,
                                 start_folder);
}
