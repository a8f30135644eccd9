#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace glyphwash::win32 {

// wchar_t is a UTF-16 unit on Windows: names pass through unchanged.
std::wstring Wide(std::u16string_view text);
std::u16string FromWide(std::wstring_view text);
// The same into `out`, replacing what it held: one buffer serves a folder.
void FromWideInto(std::wstring_view text, std::u16string& out);

// The system's text for an error code, without its line break.
std::u16string ErrorText(DWORD error);

// The path as the wide-character APIs take it. A full path ("C:\..." or
// "\\server\share\...") gets the "\\?\" prefix, so that it may be longer
// than MAX_PATH, and its "/" become "\" (the prefix turns off that
// conversion). Empty when the path cannot name anything (a NUL inside).
std::wstring SystemPath(std::u16string_view path);

}  // namespace glyphwash::win32
