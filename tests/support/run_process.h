#pragma once

#include <string>
#include <vector>

namespace glyphwash::testing {

struct ProcessResult {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

enum class ProcessUser {
  Current,
  Unprivileged,  // nobody when the test runs as root (see unprivileged.h)
};

// Runs the program with exactly these arguments (the first is the
// program's path) and environment ("NAME=value" each), in `folder`, with
// no input, and waits for it. Its output goes through files, so neither
// stream can block it. On Windows (run_process_win32.cpp) the arguments
// are quoted as CommandLineToArgvW reads them back, the output comes
// through two pipes read side by side, and a run as another user is
// refused: only the POSIX tests run as root.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& folder,
                         ProcessUser user = ProcessUser::Current);

// What a child needs to start at all: PATH=/usr/bin:/bin; on Windows the
// test's own PATH (where Qt's DLLs are found) and SystemRoot.
std::vector<std::string> StartEnvironment();

// Puts a copy of the built program at `path` (a hard link where the file
// system allows it), so that it reads a table of the test's beside it.
void InstallProgram(const std::string& built, const std::string& path);

}  // namespace glyphwash::testing
