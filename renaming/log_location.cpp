#include "renaming/log_location.h"

#include "platform/path_syntax.h"
#include "renamelist/subst_table.h"

namespace glyphwash {

namespace {

std::u16string ExecutableStem(const Environment& environment) {
  return WithoutExtension(FileNameOf(environment.ExecutablePath()));
}

}  // namespace

std::u16string DataFolderPath(const Environment& environment) {
  return JoinPath(LocalAppDataFolder(environment), ExecutableStem(environment)) + kPathDelimiter;
}

std::u16string LogFilePath(const Environment& environment) {
  return DataFolderPath(environment) + ExecutableStem(environment) + u".log";
}

ProgramFiles ProgramFilesFor(const Environment& environment) {
  ProgramFiles files;
  files.executable = environment.ExecutablePath();
  if (files.executable.empty()) return files;
  files.subst_table = SubstTablePath(files.executable);
  files.data_folder = DataFolderPath(environment);
  files.log_file = LogFilePath(environment);
  return files;
}

}  // namespace glyphwash
