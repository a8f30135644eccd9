#include <windows.h>

#include "platform/win32/win32_text.h"
#include "tests/support/sandbox.h"

namespace glyphwash::testing {

void DeleteRegistryKey(std::u16string_view path) {
  while (path.starts_with(u'\\')) path.remove_prefix(1);
  while (path.ends_with(u'\\')) path.remove_suffix(1);
  if (path.empty()) return;  // never the whole of HKEY_CURRENT_USER
  // The key goes too, after what is inside it.
  RegDeleteTreeW(HKEY_CURRENT_USER, win32::Wide(path).c_str());
}

}  // namespace glyphwash::testing
