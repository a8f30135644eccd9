#pragma once

#include <string>

#include "app/AppPaths.h"
#include "platform/file_system.h"

namespace glyphwash {

// Builds the main window, showing `start_folder` when it is not empty, and
// runs the message loop until the window closes. Returns the exit code:
// non-zero when the program could not start (the user has been told why).
int RunGlyphwash(const AppPaths& paths, FileSystem& fs, const std::u16string& start_folder = {});

}  // namespace glyphwash
