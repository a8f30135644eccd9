#include "renaming/program_files.h"

#include "platform/folder_path.h"
#include "platform/path_syntax.h"
#include "renamelist/subst_table.h"
#include "renaming/rename_log_file.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

// The program's file name without its extension: "glyphwash".
std::u16string ExecutableStem(std::u16string_view executable) {
  return WithoutExtension(FileNameOf(executable));
}

std::u16string ExecutableStem(const Environment& environment) {
  return ExecutableStem(environment.ExecutablePath());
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

std::u16string AsciiTablePath(const ProgramFiles& files, FileSystem& fs) {
  if (files.executable.empty()) return {};
  const std::u16string beside = WithoutExtension(files.executable) + u"-ascii.ini";
  if (fs.Exists(beside)) return beside;
  // P/lib/glyphwash/glyphwash: two folders up is the prefix P.
  const std::u16string_view prefix = FolderPartOf(FolderPartOf(FolderPartOf(files.executable)));
  const std::u16string stem = ExecutableStem(files.executable);
  return std::u16string(prefix) + kPathDelimiter + u"share" + kPathDelimiter + stem +
         kPathDelimiter + stem + u"-ascii.ini";
}

Result<std::u16string> LoadChosenTable(const ProgramFiles& files, FileSystem& fs,
                                       TableChoice choice, const std::u16string& file,
                                       SubstTable& table) {
  if (choice == TableChoice::InUse) return LoadTableInUse(files, fs, table);
  if (choice == TableChoice::Default) {
    SubstTable read;
    if (Status loaded = LoadSubstTable(fs, files.subst_table, read); !loaded.ok()) return loaded;
    table = std::move(read);
    return files.subst_table;
  }
  const std::u16string path = choice == TableChoice::Ascii ? AsciiTablePath(files, fs) : file;
  SubstTable read;
  Status loaded = ReadSubstTable(fs, path, read);
  // Asked for by name, a table that is not there is as wrong as one that
  // cannot be read: an empty table would propose nothing, silently.
  if (loaded.code() == StatusCode::Missing) {
    // TRANSLATORS: the system's own words for a missing file (as strerror gives them).
    return Status::Failure(CannotOpenFileText(path, Tr("No such file or directory")));
  }
  if (!loaded.ok()) return loaded;
  table = std::move(read);
  return path;
}

bool IsAsciiTableCopy(const ProgramFiles& files, FileSystem& fs, const std::u16string& path) {
  const std::u16string ascii = AsciiTablePath(files, fs);
  if (ascii.empty() || path.empty()) return false;
  const Result<std::string> shipped = fs.ReadFile(ascii, kSubstTableSizeLimit);
  if (!shipped.ok()) return false;
  const Result<std::string> used = fs.ReadFile(path, kSubstTableSizeLimit);
  return used.ok() && *used == *shipped;
}

std::optional<UserMessage> StartProgram(const ProgramFiles& files, FileSystem& fs,
                                        bool make_data_folder, RenameLogFile& log,
                                        SubstTable* table, std::u16string* table_path) {
  const auto error = [](std::u16string text) {
    return UserMessage{UserMessage::Icon::Error, std::move(text)};
  };
  // The words of kUnknownExecutableMessage.
  if (files.executable.empty()) {
    return error(
        Tr("Cannot find the program's own file, beside which the substitution table is kept."));
  }
  if (make_data_folder) {
    if (Status created = fs.CreateFolderPath(files.data_folder); !created.ok()) {
      return DataFolderFailedMessage(files.data_folder, std::move(created).message());
    }
  }
  if (Status loaded = log.Load(); !loaded.ok()) return error(std::move(loaded).message());
  if (table) {
    if (Result<std::u16string> loaded = LoadTableInUse(files, fs, *table); !loaded.ok()) {
      return error(std::move(loaded).status().message());
    } else if (table_path) {
      *table_path = std::move(loaded).value();
    }
  }
  return std::nullopt;
}

}  // namespace glyphwash
