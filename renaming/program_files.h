#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "util/user_message.h"

namespace glyphwash {

// The per-user data folder: the local application data folder, then the
// executable's file name without its extension, each followed by the path delimiter.
std::u16string DataFolderPath(const Environment& environment);

// The log file: the executable's file name with the extension ".log", in the
// data folder (Tool -> Tool.log, My.Tool.exe -> My.Tool.log).
std::u16string LogFilePath(const Environment& environment);

// The files every way into the program shares, the window and the command
// line alike: the executable, the substitution table beside it and the
// user's own, the data folder and the rename log in it.
//
// When the executable's own path cannot be read, every path is empty:
// derived from nothing they would come out relative (a table ".ini", a data
// folder "//"), and the program refuses to start with
// kUnknownExecutableMessage instead.
struct ProgramFiles {
  std::u16string executable;
  std::u16string subst_table;  // the installation's: the executable's path with ".ini"
  // The user's own, which takes the installation's place where it exists:
  // the same file name in a folder of the program's name in the user's
  // configuration folder (~/.config/glyphwash/glyphwash.ini). Empty when
  // the environment names no configuration folder.
  std::u16string user_table;
  std::u16string data_folder;  // ends with "/"
  std::u16string log_file;
};

ProgramFiles ProgramFilesFor(const Environment& environment);

inline constexpr std::u16string_view kUnknownExecutableMessage =
    u"Cannot find the program's own file, beside which the substitution table is kept.";

class RenameLogFile;
class SubstTable;

// Loads the table in use into `table`: the user's own where it exists, else
// the installation's (where neither exists, the table is empty). Returns the
// path of the one in use, or the message that names the file that could not
// be read; on a failure `table` is left as it was.
Result<std::u16string> LoadTableInUse(const ProgramFiles& files, FileSystem& fs,
                                      SubstTable& table);

// The table that turns every script into ASCII, as shipped: beside the
// executable where it is there (a build: glyphwash -> glyphwash-ascii.ini),
// else where an installation keeps it, the executable's folder being
// P/lib/glyphwash: P/share/glyphwash/glyphwash-ascii.ini, which is also the
// path given when neither exists. Empty when the executable is unknown.
std::u16string AsciiTablePath(const ProgramFiles& files, FileSystem& fs);

// Which table a command washes with.
enum class TableChoice {
  InUse,    // the user's own where it exists, else the installation's
  Default,  // the installation's, whatever the user has
  Ascii,    // the ASCII table as shipped
  File,     // a table file named by the user
};

// Loads the chosen table into `table` (`file` for TableChoice::File, an
// absolute path) and returns the path of the one read. The installation's
// table may be missing (the table is then empty, as at start); the ASCII
// table and a named file must be there. A failure gives the message that
// names the file, and leaves `table` as it was.
Result<std::u16string> LoadChosenTable(const ProgramFiles& files, FileSystem& fs,
                                       TableChoice choice, const std::u16string& file,
                                       SubstTable& table);

// Whether `path` holds, byte for byte, the ASCII table as shipped: a copy of
// it taken as the user's own (or put in place of the installation's)
// promises ASCII names as much as the one chosen by name.
bool IsAsciiTableCopy(const ProgramFiles& files, FileSystem& fs, const std::u16string& path);

// The first steps of every way into the program, the window and the command
// line alike, in this order: its own file must be known; the data folder is
// made where `make_data_folder` (the window always, a command when it writes
// the log); the log is read; and the table in use, where `table` is given
// (its path into `table_path`, where that is given). Stops at the first step
// that fails, with what to tell the user.
std::optional<UserMessage> StartProgram(const ProgramFiles& files, FileSystem& fs,
                                        bool make_data_folder, RenameLogFile& log,
                                        SubstTable* table, std::u16string* table_path = nullptr);

}  // namespace glyphwash
