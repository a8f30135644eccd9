#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace glyphwash {

// Exit statuses of a command.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // something could not be done; stderr says what
inline constexpr int kExitUsage = 2;   // the command line itself was wrong

struct CommandLineIo {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool progress = false;  // err is a terminal
  std::u16string current_folder;
};

// True when the arguments (without the program's name) are a command, an
// option or a wrong command line, for RunCommand. The window takes none, or
// one FOLDER to show: an argument that is no command's name and no option.
// A bare word (no "/") that names nothing in the working folder, as
// `exists` says, is a mistyped command ("glyphwash lsit"): RunCommand
// calls it an unknown command. A folder of that name is reached as ./NAME.
bool IsCommandLine(const std::vector<std::string>& args,
                   const std::function<bool(const std::string&)>& exists);

// A FOLDER argument as every command takes it: in the folder tree's form,
// relative to `current_folder` (the working folder) unless absolute. Fails,
// with the reason alone, when it is relative and there is no working folder.
Result<std::u16string> ResolveFolder(const std::string& argument,
                                     const std::u16string& current_folder);

// Runs one command (`args` without the program's name) with the window's
// rules, files and log, and returns the exit status. Touches no display.
int RunCommand(const std::vector<std::string>& args, const Environment& environment, FileSystem& fs,
               const CommandLineIo& io);

// RunCommand for this process: its environment, file system, terminal and
// working folder.
int RunCommandLine(int argc, char* argv[]);

}  // namespace glyphwash
