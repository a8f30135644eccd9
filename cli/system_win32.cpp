#include <io.h>

#include <algorithm>
#include <cstdio>

#include "cli/system.h"
#include "platform/win32/win32_text.h"

namespace glyphwash {

namespace {

// "C:\" keeps its "\": without it, "C:" names the drive's working folder.
std::u16string WithoutTrailingDelimiter(std::u16string path) {
  while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  return path;
}

}  // namespace

// Windows gives each process one working folder and no shell name for it.
std::u16string CurrentFolder(const Environment&) {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return WithoutTrailingDelimiter(win32::FromWide(buffer));
    }
    buffer.resize(length);
  }
}

// "C:\...", "C:/..." or "\\server\share\..."; "\x" and "C:x" still depend on
// the working folder.
bool IsAbsolutePath(const std::u16string& path) {
  const auto delimiter = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (path.size() >= 2 && delimiter(path[0]) && delimiter(path[1])) return true;
  return path.size() >= 3 && path[1] == u':' && delimiter(path[2]) &&
         ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

// The system tidies the path: "/" become "\", "." and ".." go. A relative
// path is taken against the process's working folder, which is the
// current folder this process reported.
std::u16string FullFolderPath(const std::u16string& path, const std::u16string&) {
  const std::wstring wide = win32::Wide(path);
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return path;  // the listing then says why it cannot be opened
    if (length < buffer.size()) {
      buffer.resize(length);
      return WithoutTrailingDelimiter(win32::FromWide(buffer));
    }
    buffer.resize(length);
  }
}

std::size_t FolderPathDepth(const std::u16string& folder) {
  return static_cast<std::size_t>(std::count(folder.begin(), folder.end(), u'\\'));
}

Status FolderAccess(const std::u16string& folder) {
  std::u16string pattern = folder;
  if (!pattern.ends_with(u'\\')) pattern += u'\\';
  pattern += u'*';
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(win32::SystemPath(pattern).c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An empty drive root has no "." entry to find.
    return error == ERROR_FILE_NOT_FOUND ? Status() : Status::Failure(win32::ErrorText(error));
  }
  FindClose(find);
  return {};
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace glyphwash
