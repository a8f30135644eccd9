#include <QApplication>

#include "app/AppPaths.h"
#include "app/Startup.h"
#include "platform/environment.h"
#include "platform/real_file_system.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Glyphwash"));
  glyphwash::ProcessEnvironment environment;
  glyphwash::RealFileSystem file_system;
  return glyphwash::RunGlyphwash(glyphwash::AppPathsFor(environment, file_system), file_system);
}
