#pragma once

#include <string>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "renaming/program_files.h"

namespace glyphwash {

// Every place on disk the main window uses, worked out once at program start
// so that tests can point the window at temporary folders instead.
// The program's own files come first; the rest is the window's alone, as is
// the user's language, taken from the same environment.
struct AppPaths : ProgramFiles {
  std::u16string desktop;        // root of the folder tree
  std::u16string home;           // the tree's "Home" node
  std::u16string layout_store;   // the registry stand-in's file
  std::u16string registry_base;  // the layout keys' base, from the executable's name
  // The locale's language ("pl"): a listing tries its code pages first on
  // names that are not UTF-8. Empty for none.
  std::string language;
  // The mount table the tree reads the user's sticks and shares from, and
  // watches; empty for none.
  std::u16string mount_table;
};

AppPaths AppPathsFor(const Environment& environment, FileSystem& fs);

// The user's desktop folder. Windows: the shell's desktop, else the home
// folder. Linux: XDG_DESKTOP_DIR from user-dirs.dirs (in
// XDG_CONFIG_HOME, else ~/.config), else ~/Desktop, whichever exists; the
// home folder when neither does.
std::u16string DesktopFolder(const Environment& environment, FileSystem& fs);

// $HOME, or "/" when it is unset. Windows: the user's profile folder
// (USERPROFILE when the shell knows none, else "C:\\").
std::u16string HomeFolder(const Environment& environment);

}  // namespace glyphwash
