#pragma once

#include <string>
#include <string_view>

namespace glyphwash {

// Folder paths in the form the window's folder tree reports them, which is
// the form that names a folder's log record: absolute, one "/" between
// names, no "." or ".." parts, and no "/" at the end except for the root
// "/" itself.

// The path without the "/" at its end; "/" stays "/".
std::u16string WithoutTrailingSlash(std::u16string path);

// `path` in the tree's form: made absolute against `current_folder` (an
// absolute path) when it is relative, then tidied by its text alone. A
// symbolic link stays as it is named, as the tree shows it, and ".." takes
// away the name before it (above the root it stays at the root).
std::u16string NormalFolderPath(std::u16string_view path, std::u16string_view current_folder);

// How many names the path holds below the root: "/" has none, "/a/b" two.
std::size_t FolderDepth(std::u16string_view normal_path);

}  // namespace glyphwash
