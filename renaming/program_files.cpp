#include "renaming/program_files.h"

#include "platform/path_syntax.h"
#include "renamelist/subst_table.h"
#include "renaming/rename_log_file.h"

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

std::optional<UserMessage> StartProgram(const ProgramFiles& files, FileSystem& fs,
                                        bool make_data_folder, RenameLogFile& log,
                                        SubstTable* table) {
  const auto error = [](std::u16string text) {
    return UserMessage{UserMessage::Icon::Error, std::move(text)};
  };
  if (files.executable.empty()) return error(std::u16string(kUnknownExecutableMessage));
  if (make_data_folder) {
    if (Status created = fs.CreateFolderPath(files.data_folder); !created.ok()) {
      return DataFolderFailedMessage(files.data_folder, std::move(created).message());
    }
  }
  if (Status loaded = log.Load(); !loaded.ok()) return error(std::move(loaded).message());
  if (table) {
    if (Status loaded = LoadSubstTable(fs, files.subst_table, *table); !loaded.ok()) {
      return error(std::move(loaded).message());
    }
  }
  return std::nullopt;
}

}  // namespace glyphwash
