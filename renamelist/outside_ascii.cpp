#include "renamelist/outside_ascii.h"

#include "renamelist/clash_check.h"
#include "util/translation.h"

namespace glyphwash {

std::u16string FirstOutsideAscii(std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    if (unit < 0x80) continue;
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < name.size() &&
                      name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000;
    return std::u16string(name.substr(i, pair ? 2 : 1));
  }
  return {};
}

std::u16string OutsideAsciiReason(std::u16string_view character) {
  // TRANSLATORS: why a new name is marked with the ASCII table: %1 is the first character it
  // keeps that is not ASCII, in quotes.
  return Filled(Tr("outside ASCII: %1"), {CharacterShown(character)});
}

}  // namespace glyphwash
