#include <shlobj.h>
#include <windows.h>

#include "platform/folder_path.h"
#include "platform/shell_places.h"
#include "platform/win32/win32_text.h"

namespace glyphwash {

namespace {

std::u16string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::u16string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) {
    folder = WithoutTrailingDelimiter(win32::FromWide(path));
  }
  CoTaskMemFree(path);
  return folder;
}

// The volume's own label; empty for none, or for a drive with no medium in it.
std::u16string VolumeLabel(const std::wstring& root) {
  std::wstring label(MAX_PATH + 1, L'\0');
  // A card reader or disc drive without a medium would otherwise ask the user.
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const BOOL read =
      GetVolumeInformationW(root.c_str(), label.data(), static_cast<DWORD>(label.size()), nullptr,
                            nullptr, nullptr, nullptr, 0);
  SetErrorMode(old_mode);
  if (!read) return {};
  label.resize(wcslen(label.c_str()));
  return win32::FromWide(label);
}

std::u16string_view DriveTypeLabel(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE:
      return u"Removable Disk";
    case DRIVE_REMOTE:
      return u"Network Drive";
    case DRIVE_CDROM:
      return u"CD Drive";
    default:
      return u"Local Disk";
  }
}

}  // namespace

std::u16string ComputerLabel() { return u"This PC"; }

std::u16string ShellDesktopFolder() { return KnownFolder(FOLDERID_Desktop); }
std::u16string ShellProfileFolder() { return KnownFolder(FOLDERID_Profile); }

std::u16string DriveLabel(std::u16string_view volume_label, char16_t letter,
                          std::u16string_view fallback) {
  std::u16string label(volume_label.empty() ? fallback : volume_label);
  label += u" (";
  label += letter;
  label += u":)";
  return label;
}

std::vector<ShellPlace> ComputerPlaces() {
  std::vector<ShellPlace> places;
  const struct {
    const KNOWNFOLDERID* id;
    const char16_t* label;
  } known[] = {{&FOLDERID_Documents, u"Documents"},
               {&FOLDERID_Music, u"Music"},
               {&FOLDERID_Pictures, u"Pictures"},
               {&FOLDERID_Downloads, u"Downloads"}};
  for (const auto& folder : known) {
    if (std::u16string path = KnownFolder(*folder.id); !path.empty()) {
      places.push_back({folder.label, std::move(path), PlaceKind::KnownFolder});
    }
  }
  const DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (DWORD{1} << i))) continue;
    const auto letter = static_cast<char16_t>(u'A' + i);
    const std::u16string root = {letter, u':', u'\\'};
    const std::wstring wide_root = win32::Wide(root);
    places.push_back({DriveLabel(VolumeLabel(wide_root), letter,
                                 DriveTypeLabel(GetDriveTypeW(wide_root.c_str()))),
                      root, PlaceKind::Drive});
  }
  return places;
}

}  // namespace glyphwash
