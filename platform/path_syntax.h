#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace glyphwash {

// How the host writes and compares names. The one place that knows which
// system it is: constants, so that joining paths costs nothing on either.
#if defined(_WIN32)
// Windows also takes "/" where a path is read.
inline constexpr char16_t kPathDelimiter = u'\\';
inline constexpr std::u16string_view kPathDelimiters = u"\\/";
inline constexpr NameComparison kHostNameComparison = NameComparison::CaseInsensitive;
#else
inline constexpr char16_t kPathDelimiter = u'/';
inline constexpr std::u16string_view kPathDelimiters = u"/";
inline constexpr NameComparison kHostNameComparison = NameComparison::Exact;
#endif

constexpr bool IsPathDelimiter(char16_t c) {
  return kPathDelimiters.find(c) != std::u16string_view::npos;
}

// The path of an entry: the folder, the path delimiter ("/", on Windows "\")
// unless the folder already ends with one, and the name.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

// The file name of a path: the text after its last path delimiter.
std::u16string FileNameOf(std::u16string_view path);

// The folder part of a path: the text before its last delimiter; empty when
// it has none, or when that delimiter is the path's first character.
std::u16string_view FolderPartOf(std::u16string_view path);

// The names in a path, in order, without the empty ones that doubled
// delimiters and the ends leave.
std::vector<std::u16string_view> PathNames(std::u16string_view path);

// True when `path` is `folder` or lies below it, its names compared as
// `comparison` says (the host's file system: on Windows "c:\users\ANN"
// lies within "C:\Users\ann").
bool IsWithinFolder(std::u16string_view path, std::u16string_view folder,
                    NameComparison comparison = NameComparison::Exact);

// The path without the last extension of its file name. A dot that starts
// the file name begins a hidden name, not an extension, and a dot in a
// folder name never counts: "/opt/.x" and "/opt/x.d/tool" keep theirs.
std::u16string WithoutExtension(std::u16string_view path);

}  // namespace glyphwash
