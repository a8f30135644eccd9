#include "renamelist/legacy_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#if !defined(_WIN32)
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "platform/name_codec.h"
#include "renamelist/name_signs.h"
#endif
#include "util/translation.h"

namespace glyphwash {

namespace {

constexpr std::array<CodePage, 17> kOffered = {{
    // TRANSLATORS: the code pages the window offers: a language or script, then the page's name in
    // brackets, which stays as it is.
    {"windows-1252", "CP1252", TrLater("Western (CP1252)")},
    {"ibm-850", "CP850", TrLater("Western, DOS (CP850)")},
    {"ibm-437", "CP437", TrLater("United States, DOS (CP437)")},
    {"windows-1250", "CP1250", TrLater("Central European (CP1250)")},
    {"ISO-8859-2", "ISO-8859-2", TrLater("Central European (ISO-8859-2)")},
    {"ibm-852", "CP852", TrLater("Central European, DOS (CP852)")},
    {"windows-1251", "CP1251", TrLater("Cyrillic (CP1251)")},
    {"KOI8-R", "KOI8-R", TrLater("Cyrillic (KOI8-R)")},
    {"KOI8-U", "KOI8-U", TrLater("Ukrainian (KOI8-U)")},
    {"ibm-866", "CP866", TrLater("Cyrillic, DOS (CP866)")},
    {"ISO-8859-7", "ISO-8859-7", TrLater("Greek (ISO-8859-7)")},
    {"windows-1253", "CP1253", TrLater("Greek (CP1253)")},
    {"windows-1254", "CP1254", TrLater("Turkish (CP1254)")},
    {"windows-1257", "CP1257", TrLater("Baltic (CP1257)")},
    {"windows-1255", "CP1255", TrLater("Hebrew (CP1255)")},
    {"windows-1256", "CP1256", TrLater("Arabic (CP1256)")},
    {"windows-874", "CP874", TrLater("Thai (CP874)")},
}};

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

const CodePage* ByShortName(std::string_view short_name) {
  for (const CodePage& page : kOffered) {
    if (SameLetters(page.short_name, short_name) || SameLetters(page.id, short_name)) return &page;
  }
  return nullptr;
}

}  // namespace

std::span<const CodePage> OfferedCodePages() { return kOffered; }

std::string LocaleLanguage(std::string_view lc_all, std::string_view lc_ctype,
                           std::string_view lang) {
  std::string_view locale = !lc_all.empty() ? lc_all : !lc_ctype.empty() ? lc_ctype : lang;
  locale = locale.substr(0, locale.find_first_of("_.@"));
  if (locale == "C" || locale == "POSIX") return {};
  std::string language;
  for (const char c : locale)
    language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

#if defined(_WIN32)

// Windows gives names as UTF-16: none is in a legacy code page, and the
// build has no ICU to read one.
const CodePage* FindCodePage(std::string_view name) { return ByShortName(name); }
std::vector<std::string> NameReading::DefaultWordFolders() { return {}; }
bool IsLegacyName(std::u16string_view) { return false; }
std::optional<std::u16string> DecodeLegacyName(std::u16string_view, const CodePage&) {
  return std::nullopt;
}
const CodePage* ChooseCodePage(std::span<const std::u16string>, const NameReading&) {
  return nullptr;
}

#else

namespace {

// The pages a folder's names are tried with when the user's language names
// none: the most common first, as the names met in practice come: Windows'
// Western page, the DOS pages of ZIP archives, Central European, Cyrillic,
// Greek.
constexpr std::array<std::string_view, 10> kUsualPages = {
    "CP1252", "CP437",  "CP850",  "ISO-8859-2", "CP1250",
    "CP852",  "CP1251", "KOI8-R", "CP866",      "ISO-8859-7",
};

struct LanguagePages {
  std::string_view languages;  // space-separated
  std::array<std::string_view, 3> pages;
};

constexpr std::array<LanguagePages, 9> kLanguagePages = {{
    {"pl cs sk hu sl hr bs sr ro sq", {"CP1250", "ISO-8859-2", "CP852"}},
    {"ru be bg mk", {"CP1251", "KOI8-R", "CP866"}},
    {"uk", {"CP1251", "KOI8-U", "CP866"}},
    {"el", {"ISO-8859-7", "CP1253", ""}},
    {"tr az", {"CP1254", "", ""}},
    {"lt lv et", {"CP1257", "", ""}},
    {"he yi", {"CP1255", "", ""}},
    {"ar fa ur", {"CP1256", "", ""}},
    {"th", {"CP874", "", ""}},
}};

bool SpeaksIn(std::string_view languages, std::string_view language) {
  while (!languages.empty()) {
    const std::size_t end = std::min(languages.find(' '), languages.size());
    if (languages.substr(0, end) == language) return true;
    languages.remove_prefix(std::min(end + 1, languages.size()));
  }
  return false;
}

// The pages tried, in the order a tie goes.
std::vector<const CodePage*> Candidates(std::string_view language) {
  std::vector<const CodePage*> pages;
  const auto add = [&](std::string_view short_name) {
    const CodePage* page = short_name.empty() ? nullptr : ByShortName(short_name);
    if (page && std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
  };
  for (const LanguagePages& entry : kLanguagePages) {
    if (!language.empty() && SpeaksIn(entry.languages, language)) {
      for (const std::string_view page : entry.pages) add(page);
    }
  }
  for (const std::string_view page : kUsualPages) add(page);
  return pages;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter Open(const char* id) {
  UErrorCode error = U_ZERO_ERROR;
  Converter converter(ucnv_open(id, &error));
  if (U_FAILURE(error)) return nullptr;
  return converter;
}

// `bytes` read through `converter`, strictly: a byte the page leaves
// undefined stops it.
std::optional<std::u16string> ReadBytes(UConverter* converter, std::string_view bytes) {
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  ucnv_reset(converter);
  // A single-byte page gives at most a character of two units per byte.
  std::u16string text(bytes.size() * 2 + 1, u'\0');
  const int32_t length = ucnv_toUChars(converter, text.data(), static_cast<int32_t>(text.size()),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  if (U_FAILURE(error) || length < 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  for (const char16_t c : text) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'/' || c == 0xFFFD) return std::nullopt;
  }
  return text;
}

std::optional<std::u16string> Decode(UConverter* converter, std::u16string_view name) {
  return ReadBytes(converter, NameToBytes(name));
}

bool IsVowel(UChar32 c) {
  static constexpr std::u16string_view kVowels = u"аеёиоуыэюяіїєў";
  const UChar32 lower = u_tolower(c);
  return lower < 0x10000 && kVowels.find(static_cast<char16_t>(lower)) != std::u16string_view::npos;
}

// A word as a wrong page reads it. Latin pages read Cyrillic and Greek
// bytes as words of accented letters only ("Ìîñêâà"); the Cyrillic pages read
// each other's letters as words with hardly a vowel ("НПУЛЧБ" for "москва").
int WordBadness(std::u16string_view word) {
  std::size_t letters = 0;
  std::size_t plain = 0;  // ASCII letters
  std::size_t vowels = 0;
  UScriptCode script = USCRIPT_COMMON;
  for (std::size_t i = 0; i < word.size();) {
    UChar32 c;
    U16_NEXT(word.data(), i, word.size(), c);
    if (!u_isalpha(c)) continue;
    ++letters;
    plain += c < 0x80;
    vowels += IsVowel(c);
    if (script == USCRIPT_COMMON) script = ScriptGroup(c);
  }
  if (script == USCRIPT_LATIN && letters - plain >= 2 && letters - plain > plain) return 2;
  if (script == USCRIPT_CYRILLIC && letters >= 4 && vowels * 5 < letters) return 2;
  return 0;
}

// Calls `take(word)` for each run of letters and marks in `text`.
template <typename Take>
void ForEachWord(std::u16string_view text, const Take& take) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    if (!IsWordCharacter(c)) {
      if (at > start) take(text.substr(start, at - start));
      start = i;
    }
  }
  if (text.size() > start) take(text.substr(start));
}

std::u16string Lower(std::u16string_view text) {
  std::u16string lower(text.size() * 2 + 1, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), text.data(),
                                      static_cast<int32_t>(text.size()), "", &error);
  if (U_FAILURE(error) || length < 0) return std::u16string(text);
  lower.resize(static_cast<std::size_t>(length));
  return lower;
}

// Whether a word tells pages apart: only letters beyond ASCII do.
bool Telling(std::u16string_view word) {
  return word.size() >= 3 &&
         std::any_of(word.begin(), word.end(), [](char16_t c) { return c >= 0x80; });
}

// The code page a hunspell dictionary is written in, from the SET line of
// the affix file beside it; hunspell's own default without one.
std::string DictionaryPage(const std::filesystem::path& dic) {
  std::filesystem::path aff = dic;
  aff.replace_extension(".aff");
  std::ifstream in(aff);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SET ", 0) == 0) {
      line.erase(0, 4);
      while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
      return line;
    }
  }
  return "ISO-8859-1";
}

// Of the words asked about, those the word lists in `folders` hold. Each
// list is a file of one word a line (/usr/share/dict) or a hunspell
// dictionary (a count, then "word/flags"); read line by line, so that no
// list is kept in memory. Answers are kept for the process: the lists are
// only read again for words not asked about before.
class WordLists {
 public:
  std::unordered_set<std::u16string> Found(const std::vector<std::string>& folders,
                                           const std::unordered_set<std::u16string>& words) {
    std::lock_guard lock(mutex_);
    if (folders != folders_) {
      folders_ = folders;
      known_.clear();
    }
    std::unordered_set<std::u16string> unknown;
    for (const std::u16string& word : words) {
      if (!known_.contains(word)) unknown.insert(word);
    }
    if (!unknown.empty()) {
      for (const std::u16string& word : unknown) known_[word] = false;
      Search(unknown);
    }
    std::unordered_set<std::u16string> found;
    for (const std::u16string& word : words) {
      if (known_[word]) found.insert(word);
    }
    return found;
  }

 private:
  // Each list is searched for the words spelt in its own code page, lower
  // case and capitalised, so that its lines are compared as bytes and not
  // one of them is decoded. A list reached by several names (hunspell's
  // ar_AE.dic -> ar.dic) is read once.
  void Search(const std::unordered_set<std::u16string>& unknown) {
    std::error_code error;
    std::set<std::filesystem::path> seen;
    for (const std::string& folder : folders_) {
      for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        const std::string extension = path.extension().string();
        if (!entry.is_regular_file(error) || !(extension.empty() || extension == ".dic")) continue;
        if (!seen.insert(std::filesystem::canonical(path, error)).second) continue;
        Converter converter = Open(extension == ".dic" ? DictionaryPage(path).c_str() : "UTF-8");
        if (!converter) continue;
        const std::unordered_map<std::string, std::u16string> spelt =
            SpeltIn(converter.get(), unknown);
        if (spelt.empty()) continue;
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
          line.erase(std::min(line.find_first_of("/\t\r"), line.size()));
          if (const auto hit = spelt.find(line); hit != spelt.end()) known_[hit->second] = true;
        }
      }
    }
  }

  // The words as `converter`'s page spells them, lower case and with a
  // capital first letter, each to the word it spells; a word the page
  // cannot spell is not in its list.
  static std::unordered_map<std::string, std::u16string> SpeltIn(
      UConverter* converter, const std::unordered_set<std::u16string>& words) {
    std::unordered_map<std::string, std::u16string> spelt;
    for (const std::u16string& word : words) {
      std::u16string capital = word;
      UChar32 first;
      std::size_t after = 0;
      U16_NEXT(word.data(), after, word.size(), first);
      if (const UChar32 upper = u_toupper(first); U_IS_BMP(upper) && U_IS_BMP(first)) {
        capital[0] = static_cast<char16_t>(upper);
      }
      for (const std::u16string* form : {&word, static_cast<const std::u16string*>(&capital)}) {
        if (std::optional<std::string> bytes = Spell(converter, *form)) spelt[*bytes] = word;
      }
    }
    return spelt;
  }

  static std::optional<std::string> Spell(UConverter* converter, std::u16string_view text) {
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    ucnv_reset(converter);
    std::string bytes(text.size() * 4 + 1, '\0');
    const int32_t length =
        ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                        static_cast<int32_t>(text.size()), &error);
    if (U_FAILURE(error) || length <= 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
  }

  std::mutex mutex_;
  std::vector<std::string> folders_;
  std::unordered_map<std::u16string, bool> known_;
};

// How well a page reads a folder's names; the smaller the better.
struct Reading {
  std::size_t unread = 0;               // names the page gives no reading
  std::size_t forbidden = 0;            // names read with what no name holds
  long badness = 0;                     // signs of a wrong reading, less real words
  std::vector<std::u16string> telling;  // lower-cased words that tell pages apart

  auto Key() const { return std::tie(unread, forbidden, badness); }
};

// A word list says little about a folder of many names; a few hundred
// words are enough to choose by.
constexpr std::size_t kMaxTellingWords = 512;

Reading Weigh(UConverter* converter, std::span<const std::u16string> names) {
  Reading reading;
  for (const std::u16string& name : names) {
    const std::optional<std::u16string> text = Decode(converter, name);
    if (!text) {
      ++reading.unread;
      continue;
    }
    const NameSigns signs = ExamineName(*text, true);
    reading.forbidden += signs.forbidden;
    reading.badness += signs.badness;
    ForEachWord(*text, [&](std::u16string_view word) {
      reading.badness += WordBadness(word);
      if (Telling(word) && reading.telling.size() < kMaxTellingWords) {
        reading.telling.push_back(Lower(word));
      }
    });
  }
  return reading;
}

WordLists& SystemWordLists() {
  static WordLists lists;
  return lists;
}

}  // namespace

std::vector<std::string> NameReading::DefaultWordFolders() {
  return {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/dict"};
}

const CodePage* FindCodePage(std::string_view name) {
  if (const CodePage* page = ByShortName(name)) return page;
  const Converter asked = Open(std::string(name).c_str());
  if (!asked) return nullptr;
  UErrorCode error = U_ZERO_ERROR;
  const std::string_view asked_name = ucnv_getName(asked.get(), &error);
  for (const CodePage& page : kOffered) {
    const Converter offered = Open(page.id);
    error = U_ZERO_ERROR;
    if (offered && asked_name == ucnv_getName(offered.get(), &error)) return &page;
  }
  return nullptr;
}

namespace {

// Whether the name holds UTF-8 beyond ASCII besides its stray bytes.
bool HoldsUtf8(std::u16string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char16_t c) { return c >= 0x80 && !(c >= 0xDC80 && c <= 0xDCFF); });
}

// The name with its stray bytes read through `converter` and the rest kept
// (a pair's trail, as in U+1F480, is no stray byte).
std::optional<std::u16string> DecodeStrayBytes(UConverter* converter, std::u16string_view name) {
  std::u16string text;
  std::string bytes;
  const auto flush = [&] {
    if (bytes.empty()) return true;
    const std::optional<std::u16string> read = ReadBytes(converter, bytes);
    bytes.clear();
    if (read) text += *read;
    return read.has_value();
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (U16_IS_LEAD(c) && i + 1 < name.size() && U16_IS_TRAIL(name[i + 1])) {
      if (!flush()) return std::nullopt;
      text += name.substr(i++, 2);
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      bytes += static_cast<char>(c - 0xDC00);
    } else {
      if (!flush()) return std::nullopt;
      text += c;
    }
  }
  if (!flush()) return std::nullopt;
  return text;
}

}  // namespace

bool IsLegacyName(std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (U16_IS_LEAD(c) && i + 1 < name.size() && U16_IS_TRAIL(name[i + 1])) {
      ++i;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      return true;
    }
  }
  return false;
}

std::optional<std::u16string> DecodeLegacyName(std::u16string_view name, const CodePage& page) {
  const Converter converter = Open(page.id);
  if (!converter || !IsLegacyName(name)) return std::nullopt;
  std::optional<std::u16string> text = Decode(converter.get(), name);
  if (text && HoldsUtf8(name)) {
    // UTF-8 letters beside a stray byte (a name edited on a UTF-8 system,
    // or put together from two) come out of the page as "ĂŠ" for "é": the
    // name is read only when that reads better than its UTF-8 kept, as a
    // name of the page's capitals does ("ŻÓŁW", whose "ÓŁ" is the UTF-8
    // of "ӣ").
    const std::optional<std::u16string> kept = DecodeStrayBytes(converter.get(), name);
    const NameSigns read = ExamineName(*text, true);
    const NameSigns utf8 = kept ? ExamineName(*kept, true) : NameSigns{true, 0};
    if (std::tie(utf8.forbidden, utf8.badness) <= std::tie(read.forbidden, read.badness)) {
      return std::nullopt;
    }
  }
  return text;
}

const CodePage* ChooseCodePage(std::span<const std::u16string> names, const NameReading& reading) {
  const std::vector<const CodePage*> candidates = Candidates(reading.language);
  std::vector<Reading> readings;
  for (const CodePage* page : candidates) {
    const Converter converter = Open(page->id);
    readings.push_back(converter ? Weigh(converter.get(), names) : Reading{names.size(), 0, 0, {}});
  }
  // A word the lists know is a sign of the right reading. The lists are
  // asked only where pages read the names equally well but for the signs,
  // and only about the words those pages read differently: reading them
  // costs time, and most folders are decided without.
  std::vector<std::size_t> contenders;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const auto level = [](const Reading& r) { return std::tie(r.unread, r.forbidden); };
    if (contenders.empty() || level(readings[i]) < level(readings[contenders.front()])) {
      contenders.assign(1, i);
    } else if (level(readings[i]) == level(readings[contenders.front()])) {
      contenders.push_back(i);
    }
  }
  if (contenders.size() > 1 && !reading.word_folders.empty()) {
    std::unordered_map<std::u16string, std::size_t> readers;  // word -> how many contenders read it
    for (const std::size_t i : contenders) {
      const std::set<std::u16string> own(readings[i].telling.begin(), readings[i].telling.end());
      for (const std::u16string& word : own) ++readers[word];
    }
    std::unordered_set<std::u16string> asked;
    for (const auto& [word, count] : readers) {
      if (count < contenders.size()) asked.insert(word);
    }
    if (!asked.empty()) {
      const std::unordered_set<std::u16string> found =
          SystemWordLists().Found(reading.word_folders, asked);
      for (const std::size_t i : contenders) {
        for (const std::u16string& word : readings[i].telling) {
          readings[i].badness -= 3 * found.contains(word);
        }
      }
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < readings.size(); ++i) {
    if (readings[i].Key() < readings[best].Key()) best = i;  // a tie keeps the earlier
  }
  if (readings.empty() || readings[best].unread == names.size()) return nullptr;
  return candidates[best];
}

#endif

}  // namespace glyphwash
