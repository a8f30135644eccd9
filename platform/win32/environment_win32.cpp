#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "platform/environment.h"
#include "platform/folder_path.h"
#include "platform/win32/win32_text.h"

namespace glyphwash {

std::u16string ProcessEnvironment::Variable(std::string_view name) const {
  const std::wstring wide_name(name.begin(), name.end());
  std::wstring value(256, L'\0');
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};  // unset, or set to nothing
    if (length < value.size()) {
      value.resize(length);
      return win32::FromWide(value);
    }
    value.resize(length);  // the size it needs, its NUL included
  }
}

std::u16string ProcessEnvironment::ExecutablePath() const {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A result that fills the buffer has been cut short.
    if (length < buffer.size()) {
      buffer.resize(length);
      return win32::FromWide(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// LOCALAPPDATA, else the folder the shell knows for it; empty only when
// neither gives one, and then the data folder sits under the drive's root.
std::u16string LocalAppDataFolder(const Environment& environment) {
  if (std::u16string folder = environment.Variable("LOCALAPPDATA"); !folder.empty()) return folder;
  wchar_t* path = nullptr;
  std::u16string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path))) {
    folder = win32::FromWide(path);
  }
  CoTaskMemFree(path);
  return folder;
}

std::u16string ConfigFolder(const Environment& environment) {
  return environment.Variable("APPDATA");
}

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

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace glyphwash
