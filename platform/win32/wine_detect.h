#pragma once

#include <windows.h>

namespace glyphwash::win32 {

// True under Wine, which maps Windows calls onto a POSIX file system and
// cannot show everything Windows does there (a case-only rename may keep
// the old letter case on the disk beneath).
inline bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace glyphwash::win32
