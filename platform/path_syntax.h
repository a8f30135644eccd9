#pragma once

#include <string>
#include <string_view>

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

// The path of an entry: the folder, the path delimiter ("/", on Windows "\")
// unless the folder already ends with one, and the name.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

// The file name of a path: the text after its last path delimiter.
std::u16string FileNameOf(std::u16string_view path);

// The path without the last extension of its file name. A dot that starts
// the file name begins a hidden name, not an extension, and a dot in a
// folder name never counts: "/opt/.x" and "/opt/x.d/tool" keep theirs.
std::u16string WithoutExtension(std::u16string_view path);

}  // namespace glyphwash
