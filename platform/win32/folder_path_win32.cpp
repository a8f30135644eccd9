#include <windows.h>

#include <algorithm>

#include "platform/folder_path.h"
#include "platform/path_syntax.h"
#include "platform/win32/win32_text.h"

namespace glyphwash {

// "C:\...", "C:/..." or "\\server\share\..."; "\x" and "C:x" still depend on
// the working folder.
bool IsAbsolutePath(std::u16string_view path) {
  if (path.size() >= 2 && IsPathDelimiter(path[0]) && IsPathDelimiter(path[1])) return true;
  return path.size() >= 3 && path[1] == u':' && IsPathDelimiter(path[2]) &&
         ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

// "C:\" keeps its "\": without it, "C:" names the drive's working folder.
std::u16string WithoutTrailingDelimiter(std::u16string path) {
  while (path.size() > 3 && IsPathDelimiter(path.back())) path.pop_back();
  return path;
}

// The system tidies the path: "/" become "\", "." and ".." go.
std::u16string FullFolderPath(std::u16string_view path, std::u16string_view) {
  const std::wstring wide = win32::Wide(path);
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return std::u16string(path);  // the listing then says why it cannot be opened
    if (length < buffer.size()) {
      buffer.resize(length);
      return WithoutTrailingDelimiter(win32::FromWide(buffer));
    }
    buffer.resize(length);
  }
}

std::size_t FolderDepth(std::u16string_view folder) {
  return static_cast<std::size_t>(std::count(folder.begin(), folder.end(), kPathDelimiter));
}

}  // namespace glyphwash
