#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "platform/name_codec.h"
#include "platform/win32/win32_text.h"
#include "tests/support/temp_folder.h"

namespace glyphwash::testing {

namespace {

using win32::SystemPath;

[[noreturn]] void ThrowSystemError(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " \"" + path +
                           "\": " + NameToBytes(win32::ErrorText(GetLastError())));
}

std::wstring System(const std::string& path) { return SystemPath(NameFromBytes(path)); }

std::vector<std::wstring> EntriesOf(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// Read-only and hidden entries are removed all the same; links are removed
// as themselves.
void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    for (const std::wstring& name : EntriesOf(path)) RemoveTree(path + L"\\" + name);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) ThrowSystemError("Cannot find the temporary folder", "");
  std::u16string folder = win32::FromWide(std::wstring_view(base, length));
  if (!folder.ends_with(u'\\')) folder += u'\\';
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::u16string path =
        folder + u"glyphwash-test-" + win32::FromWide(std::to_wstring(random() % 1000000000));
    if (CreateDirectoryW(SystemPath(path).c_str(), nullptr)) {
      path_ = NameToBytes(path);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  ThrowSystemError("Cannot create folder", NameToBytes(folder));
}

TempFolder::~TempFolder() { RemoveTree(System(path_)); }

std::u16string TempFolder::Path16() const { return NameFromBytes(path_); }

void TempFolder::WriteFile(std::string_view name, std::string_view content) const {
  const std::string path = PathOf(name);
  HANDLE file = CreateFileW(System(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowSystemError("Cannot create file", path);
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size();
  CloseHandle(file);
  if (!ok) ThrowSystemError("Cannot write file", path);
}

void TempFolder::MakeFolder(std::string_view name) const {
  const std::string path = PathOf(name);
  if (!CreateDirectoryW(System(path).c_str(), nullptr))
    ThrowSystemError("Cannot create folder", path);
}

void TempFolder::MakeFifo(std::string_view) const {
  throw std::logic_error("Windows folders hold no FIFOs");
}

void TempFolder::MakeLink(std::string_view name, std::string_view target) const {
  const std::string path = PathOf(name);
  if (!CreateSymbolicLinkW(System(path).c_str(), SystemPath(NameFromBytes(target)).c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    ThrowSystemError("Cannot create link", path);
  }
}

void TempFolder::MakeSparseFile(std::string_view name, std::size_t size) const {
  const std::string path = PathOf(name);
  HANDLE file = CreateFileW(System(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowSystemError("Cannot create file", path);
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  if (!ok) ThrowSystemError("Cannot size file", path);
}

bool TempFolder::Exists(std::string_view name) const {
  return GetFileAttributesW(System(PathOf(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string TempFolder::ReadFile(std::string_view name) const {
  const std::string path = PathOf(name);
  HANDLE file = CreateFileW(System(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowSystemError("Cannot open file", path);
  std::string content;
  char buffer[65536];
  DWORD count = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    content.append(buffer, count);
  }
  CloseHandle(file);
  return content;
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const std::wstring& name : EntriesOf(System(path_))) {
    names.push_back(NameToBytes(win32::FromWide(name)));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace glyphwash::testing
