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
// stream can block it.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& folder,
                         ProcessUser user = ProcessUser::Current);

// Puts a copy of the built program at `path` (a hard link where the file
// system allows it), so that it reads a table of the test's beside it.
void InstallProgram(const std::string& built, const std::string& path);

}  // namespace glyphwash::testing
