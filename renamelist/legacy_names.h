#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyphwash {

// A single-byte code page that names which are not UTF-8 were written in:
// old ZIP archives, CDs, Windows shares.
struct CodePage {
  const char* id;          // ICU's converter name, "windows-1252"
  const char* short_name;  // as the command line takes and prints it, "CP1252"
  // As the window offers it, "Western (CP1252)": English, in UTF-8; shown
  // through Tr (util/translation.h).
  const char* label;
};

// The pages offered to the user, in the menu's order. The same objects are
// handed out everywhere, so a page is known by its address.
std::span<const CodePage> OfferedCodePages();

// The offered page that `name` names: its short name, ICU's name or any of
// ICU's aliases for it ("cp1252", "ibm-437", "koi8r" ...), in any case. Null for any
// other name.
const CodePage* FindCodePage(std::string_view name);

// How a listing reads the names of a folder that are not UTF-8.
struct NameReading {
  // The user's choice for the folder; null: chosen from the folder's names.
  const CodePage* page = nullptr;
  // The user's language ("pl", from the locale): its pages are tried first.
  std::string language;
  // Where word lists are (hunspell's .dic files, /usr/share/dict): a page
  // whose reading gives real words is taken before one that gives none.
  std::vector<std::string> word_folders = DefaultWordFolders();

  static std::vector<std::string> DefaultWordFolders();
};

// The language of the user's locale as LC_ALL, LC_CTYPE and LANG give it
// ("pt" for "pt_BR.UTF-8"); empty for "C", "POSIX" or nothing.
std::string LocaleLanguage(std::string_view lc_all, std::string_view lc_ctype,
                           std::string_view lang);

// Whether the name holds a byte that was not UTF-8 (the name codec's
// escape units, U+DC80..U+DCFF).
bool IsLegacyName(std::u16string_view name);

// The name's bytes read through `page`; nothing when the page gives a byte
// no character, or gives a control character, or when the name holds UTF-8
// beside its stray bytes that reads better kept than through the page.
std::optional<std::u16string> DecodeLegacyName(std::u16string_view name, const CodePage& page);

// The page the folder's names that are not UTF-8 read best with: the one
// that reads the most of them, then with the fewest signs of a wrong
// reading (symbols and box drawing inside words, words of two scripts,
// capitals inside words), then with the most real words, then the user's
// language's pages, then the most common. Null when no page reads any.
// `names` are the names as the listing has them (escape units included).
const CodePage* ChooseCodePage(std::span<const std::u16string> names, const NameReading& reading);

}  // namespace glyphwash
