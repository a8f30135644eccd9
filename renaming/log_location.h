#pragma once

#include <string>

#include "platform/environment.h"

namespace glyphwash {

// The per-user data folder: the local application data folder, then the
// executable's file name without its extension, each followed by the path delimiter.
std::u16string DataFolderPath(const Environment& environment);

// The log file: the executable's file name with the extension ".log", in the
// data folder (Tool -> Tool.log, My.Tool.exe -> My.Tool.log).
std::u16string LogFilePath(const Environment& environment);

}  // namespace glyphwash
