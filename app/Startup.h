#pragma once

#include "app/AppPaths.h"
#include "platform/file_system.h"

namespace glyphwash {

// Builds the main window and runs the message loop until the window closes.
// Returns the exit code: non-zero when the program could not start (the user
// has been told why).
int RunGlyphwash(const AppPaths& paths, FileSystem& fs);

}  // namespace glyphwash
