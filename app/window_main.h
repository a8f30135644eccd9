#pragma once

// The window's part of the program, for `glyphwash` and `glyphwash FOLDER`:
// QApplication, the paths, the rename log and the table, the main window and
// its message loop. On Linux it lives in
// a module in a folder beside the program (window/glyphwash-window.so),
// loaded only when the window is asked for, so that a command never loads Qt
// and what Qt needs.

#if defined(_WIN32)
#define GLYPHWASH_WINDOW_ENTRY
#else
#define GLYPHWASH_WINDOW_ENTRY __attribute__((visibility("default")))
#endif

// The module's path relative to the folder of the program's resolved path.
// A folder of its own: packaging tools take a shared object right below
// /usr/lib/<name>/ for a library and add ldconfig calls to the package.
inline constexpr char kWindowModuleName[] = "window/glyphwash-window.so";
// The entry point the program looks up in the module.
inline constexpr char kWindowEntryName[] = "glyphwash_window_main";

#include <string>

#include "app/AppPaths.h"
#include "platform/file_system.h"

extern "C" GLYPHWASH_WINDOW_ENTRY int glyphwash_window_main(int argc, char* argv[]);

namespace glyphwash {

// The start once QApplication is up: loads what the window is built with
// (StartProgram: the program's file, the data folder, the log, the table),
// builds the main window, showing `start_folder` when it is not empty, and
// runs the message loop until the window closes. Returns the exit code: 1
// when the program could not start; the user was told why before any window
// was built, and nothing was saved.
int RunWindow(const AppPaths& paths, FileSystem& fs, std::u16string start_folder = {});

}  // namespace glyphwash
