#pragma once

#include <cstdio>
#include <string>

#include "platform/environment.h"
#include "platform/status.h"

namespace glyphwash {

// The working folder as the user's shell names it: $PWD when it is an
// absolute path without "." or ".." that names the working folder (so a
// folder reached through a symbolic link keeps that name, as in the
// window's tree), else the system's own name for it. Empty when the
// working folder has no name any more (it was removed).
std::u16string CurrentFolder(const Environment& environment);

// True when `path` names a folder without the working folder's help.
bool IsAbsolutePath(const std::u16string& path);

// `path` in the folder tree's form (the form that names a log record), made
// absolute against `current_folder` when it is relative.
std::u16string FullFolderPath(const std::u16string& path, const std::u16string& current_folder);

// How deep a folder in that form lies: more for a folder below another.
std::size_t FolderPathDepth(const std::u16string& folder);

// Succeeds when the folder can be listed; else the system's text says why.
Status FolderAccess(const std::u16string& folder);

bool IsTerminal(std::FILE* stream);

}  // namespace glyphwash
