#include "renaming/log_location.h"

#include "platform/path_syntax.h"
#include "renamelist/subst_table.h"

namespace glyphwash {

namespace {

// The file name without its last extension. A leading dot starts a hidden
// name, not an extension, so ".tool" keeps its name.
std::u16string StemOf(std::u16string_view file_name) {
  const std::size_t dot = file_name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return std::u16string(file_name);
  return std::u16string(file_name.substr(0, dot));
}

std::u16string ExecutableName(const Environment& environment) {
  return FileNameOf(environment.ExecutablePath());
}

}  // namespace

std::u16string DataFolderPath(const Environment& environment) {
  std::u16string folder = LocalAppDataFolder(environment);
  if (folder.empty() || folder.back() != kPathDelimiter) folder += kPathDelimiter;
  folder += StemOf(ExecutableName(environment));
  folder += kPathDelimiter;
  return folder;
}

std::u16string LogFilePath(const Environment& environment) {
  return DataFolderPath(environment) + StemOf(ExecutableName(environment)) + u".log";
}

ProgramFiles ProgramFilesFor(const Environment& environment) {
  ProgramFiles files;
  files.executable = environment.ExecutablePath();
  files.subst_table = SubstTablePath(files.executable);
  files.data_folder = DataFolderPath(environment);
  files.log_file = LogFilePath(environment);
  return files;
}

}  // namespace glyphwash
