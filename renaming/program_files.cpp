#include "renaming/program_files.h"

#include "platform/folder_path.h"
#include "platform/path_syntax.h"
#include "renamelist/subst_table.h"
#include "renaming/rename_log_file.h"

namespace glyphwash {

namespace {

std::u16string ExecutableStem(const Environment& environment) {
  return WithoutExtension(FileNameOf(environment.ExecutablePath()));
}

// Whether the environment says where the user's configuration is: made up
// from nothing it would be the root's, or relative to wherever the program
// runs.
bool NamesConfigFolder(const Environment& environment) {
  for (const char* variable : {"XDG_CONFIG_HOME", "HOME", "APPDATA"}) {
    if (!environment.Variable(variable).empty()) return true;
  }
  return false;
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
  if (const std::u16string config = ConfigFolder(environment);
      NamesConfigFolder(environment) && IsAbsolutePath(config)) {
    files.user_table =
        JoinPath(JoinPath(config, ExecutableStem(environment)), FileNameOf(files.subst_table));
  }
  files.data_folder = DataFolderPath(environment);
  files.log_file = LogFilePath(environment);
  return files;
}

Result<std::u16string> LoadTableInUse(const ProgramFiles& files, FileSystem& fs,
                                      SubstTable& table) {
  SubstTable read;
  for (const std::u16string* path : {&files.user_table, &files.subst_table}) {
    if (path->empty()) continue;
    Status loaded = ReadSubstTable(fs, *path, read);
    if (loaded.code() == StatusCode::Missing) continue;
    if (!loaded.ok()) return loaded;
    table = std::move(read);
    return *path;
  }
  table = SubstTable();
  return files.subst_table;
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
    if (Result<std::u16string> loaded = LoadTableInUse(files, fs, *table); !loaded.ok()) {
      return error(std::move(loaded).status().message());
    }
  }
  return std::nullopt;
}

}  // namespace glyphwash
