#include <QApplication>

#include "app/AppPaths.h"
#include "app/Startup.h"
#include "cli/command_line.h"
#include "platform/environment.h"
#include "platform/real_file_system.h"

int main(int argc, char* argv[]) {
  // A command runs without the window, and so without a display: no Qt GUI
  // is set up for it.
  if (glyphwash::IsCommandLine(argc)) return glyphwash::RunCommandLine(argc, argv);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Glyphwash"));
  glyphwash::ProcessEnvironment environment;
  glyphwash::RealFileSystem file_system;
  return glyphwash::RunGlyphwash(glyphwash::AppPathsFor(environment, file_system), file_system);
}
