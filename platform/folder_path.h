#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glyphwash {

// Folder paths in the form the window's folder tree reports them, which is
// the form that names a folder's log record. POSIX: absolute, one "/"
// between names, no "." or ".." parts, and no "/" at the end except for the
// root "/" itself. Windows: the system's full path ("C:\...",
// "\\server\share\..."), without a "\" at the end except for a drive's root.
// Each system's rules are in folder_path.cpp or win32/folder_path_win32.cpp.

// True when `path` names a folder without the working folder's help.
bool IsAbsolutePath(std::u16string_view path);

// The path without the delimiters at its end; a root keeps its own.
std::u16string WithoutTrailingDelimiter(std::u16string path);

// `path` in the tree's form, made absolute against `current_folder` (a path
// in that form) when it is relative. POSIX tidies it by its text alone: a
// symbolic link stays as it is named, as the tree shows it, and ".." takes
// away the name before it (above the root it stays at the root). Windows
// asks the system, against the process's working folder, which is the
// current folder the process reports.
std::u16string FullFolderPath(std::u16string_view path, std::u16string_view current_folder);

// How deep a folder in the tree's form lies: more for a folder below another.
std::size_t FolderDepth(std::u16string_view folder);

}  // namespace glyphwash
