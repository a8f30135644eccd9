#pragma once

// The window's part of the program: QApplication, the main window and its
// message loop, for `glyphwash` and `glyphwash FOLDER`. On Linux it lives in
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

extern "C" GLYPHWASH_WINDOW_ENTRY int glyphwash_window_main(int argc, char* argv[]);
