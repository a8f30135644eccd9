#include "renamelist/legacy_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/name_codec.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

const CodePage& Page(std::string_view short_name) {
  const CodePage* page = FindCodePage(short_name);
  EXPECT_NE(page, nullptr) << short_name;
  return page ? *page : OfferedCodePages().front();
}

struct PageNameCase {
  const char* asked;
  const char* found;  // short name; null: none
};

// The command line and the settings hand over whatever the user typed.
TEST(FindCodePage, TakesShortNamesIcuNamesAndAliasesInAnyCase) {
  const PageNameCase cases[] = {
      {"CP1252", "CP1252"},         {"cp1252", "CP1252"},        {"windows-1252", "CP1252"},
      {"WINDOWS-1250", "CP1250"},   {"latin2", "ISO-8859-2"},    {"iso_8859-2", "ISO-8859-2"},
      {"ibm-850", "CP850"},         {"IBM437", "CP437"},         {"koi8-r", "KOI8-R"},
      {"cp866", "CP866"},           {"greek", "ISO-8859-7"},     {"iso-8859-7", "ISO-8859-7"},
      {"CP1251", "CP1251"},         {"", nullptr},               {"CP9999", nullptr},
      {"UTF-8", nullptr},           {"Shift_JIS", nullptr},      {"1252", nullptr},
  };
  for (const PageNameCase& c : cases) {
    const CodePage* page = FindCodePage(c.asked);
    if (c.found) {
      ASSERT_NE(page, nullptr) << c.asked;
      EXPECT_STREQ(page->short_name, c.found) << c.asked;
    } else {
      EXPECT_EQ(page, nullptr) << c.asked << " gave " << (page ? page->short_name : "");
    }
  }
}

// A page is known by its address: the one found is the one offered.
TEST(FindCodePage, GivesTheOfferedObject) {
  for (const CodePage& page : OfferedCodePages()) {
    EXPECT_EQ(FindCodePage(page.short_name), &page);
    EXPECT_EQ(FindCodePage(page.id), &page);
  }
}

struct LocaleCase {
  const char* lc_all;
  const char* lc_ctype;
  const char* lang;
  const char* language;
};

TEST(LocaleLanguage, TakesLcAllOverLcCtypeOverLang) {
  const LocaleCase cases[] = {
      {"pl_PL.UTF-8", "cs_CZ.UTF-8", "de_DE.UTF-8", "pl"},
      {"", "cs_CZ.UTF-8", "de_DE.UTF-8", "cs"},
      {"", "", "de_DE.UTF-8", "de"},
      {"", "", "pt_BR.UTF-8", "pt"},
      {"", "", "sr@latin", "sr"},
      {"", "", "sr_RS.UTF-8@latin", "sr"},
      {"", "", "el", "el"},
      {"RU_ru.KOI8-R", "", "", "ru"},
      {"C", "pl_PL.UTF-8", "pl_PL.UTF-8", ""},  // LC_ALL decides, even for C
      {"", "POSIX", "pl_PL.UTF-8", ""},
      {"", "", "C.UTF-8", ""},
      {"", "", "", ""},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(LocaleLanguage(c.lc_all, c.lc_ctype, c.lang), c.language)
        << "LC_ALL=" << c.lc_all << " LC_CTYPE=" << c.lc_ctype << " LANG=" << c.lang;
  }
}

// A name as the listing has it: its bytes through the name codec.
std::u16string Legacy(std::string_view bytes) { return NameFromBytes(bytes); }

NameReading Reading(std::string language, std::vector<std::string> word_folders = {}) {
  NameReading reading;
  reading.language = std::move(language);
  reading.word_folders = std::move(word_folders);
  return reading;
}

struct DecodeCase {
  const char* page;
  std::string_view bytes;
  std::u16string_view text;  // empty: no reading
};

TEST(DecodeLegacyName, ReadsThePageOrNothing) {
  const DecodeCase cases[] = {
      {"CP1252", "caf\xE9.txt", u"café.txt"},
      {"CP1250", "\x9Elu\x9Dou\xE8k\xFD", u"žluťoučký"},
      {"CP1251", "\xCC\xEE\xF1\xEA\xE2\xE0", u"Москва"},
      {"KOI8-R", "\xED\xCF\xD3\xCB\xD7\xC1", u"Москва"},
      {"CP437", "M\x81ller", u"Müller"},
      {"ISO-8859-7", "\xC1\xE8\xDE\xED\xE1", u"Αθήνα"},
      // 0x81 is a byte CP1252 leaves undefined.
      {"CP1252", "a\x81" "b\xE9", u""},
      // ISO-8859-2 and -7 give 0x80..0x9F the C1 controls: no name holds one.
      {"ISO-8859-2", "\x9Alu\xE8", u""},
      {"ISO-8859-7", "\x85\xE1", u""},
  };
  for (const DecodeCase& c : cases) {
    const std::optional<std::u16string> text = DecodeLegacyName(Legacy(c.bytes), Page(c.page));
    if (c.text.empty()) {
      EXPECT_FALSE(text) << c.page << " " << NameToBytes(*text);
    } else {
      ASSERT_TRUE(text) << c.page << " " << NameToBytes(c.text);
      EXPECT_EQ(*text, c.text) << c.page;
    }
  }
}

// A name that is UTF-8 was read right already: no page reads it again.
TEST(DecodeLegacyName, LeavesAUtf8NameAlone) {
  for (const std::u16string name : {u"café.txt", u"Москва", u"report.txt", u"Ã©t\u00e9"}) {
    EXPECT_FALSE(IsLegacyName(name)) << NameToBytes(name);
    EXPECT_FALSE(DecodeLegacyName(name, Page("CP1252"))) << NameToBytes(name);
  }
  EXPECT_TRUE(IsLegacyName(Legacy("caf\xE9")));
}

// UTF-8 beside a stray byte is read through the page only when that
// reads better than the UTF-8 kept: "é" must not become "ĂŠ" or "Ã©", but
// the page's capitals and CP866's letters often hold a valid UTF-8 pair.
TEST(DecodeLegacyName, ReadsAUtf8PartOnlyWhenThePageReadsItBetter) {
  const DecodeCase cases[] = {
      {"ISO-8859-2", "caf\xE9 \xC3\xA9.txt", u""},
      {"CP1252", "caf\xE9 \xC3\xA9.txt", u""},
      {"CP1251", "caf\xC3\xA9\xFF.txt", u""},
      {"CP1250", "ZA\xAF\xD3\xA3\xC6.txt", u"ZAŻÓŁĆ.txt"},
      {"CP1251", "\xCA\xC8\xAF\xC2", u"КИЇВ"},
      {"CP866", "\x8C\xAE\xE1\xAA\xA2\xA0", u"Москва"},
      // U+1F480's second unit is no stray byte.
      {"CP1252", "\xF0\x9F\x92\x80 caf\xE9", u""},
  };
  for (const DecodeCase& c : cases) {
    const std::u16string name = Legacy(c.bytes);
    ASSERT_TRUE(IsLegacyName(name)) << c.page << " " << c.bytes;
    const std::optional<std::u16string> text = DecodeLegacyName(name, Page(c.page));
    if (c.text.empty()) {
      EXPECT_FALSE(text) << c.page << " " << NameToBytes(*text);
    } else {
      ASSERT_TRUE(text) << c.page << " " << NameToBytes(c.text);
      EXPECT_EQ(*text, c.text) << c.page;
    }
  }
}

// "krèma" (CP1252) and "krčma" (CP1250) read as well as each other: the
// user's language decides, and the most common page when it names none.
TEST(ChooseCodePage, TakesTheLocalesPagesFirstOnATie) {
  const std::vector<std::u16string> names = {Legacy("kr\xE8ma")};
  const CodePage* czech = ChooseCodePage(names, Reading("cs"));
  ASSERT_NE(czech, nullptr);
  EXPECT_STREQ(czech->short_name, "CP1250");
  for (const char* language : {"", "de", "fr", "xx"}) {
    const CodePage* page = ChooseCodePage(names, Reading(language));
    ASSERT_NE(page, nullptr) << language;
    EXPECT_STREQ(page->short_name, "CP1252") << language;
  }
}

// The locale only breaks a tie: names that read as words in one page only
// go to it, whatever the user's language.
TEST(ChooseCodePage, ABetterReadingOutweighsTheLocale) {
  const std::vector<std::u16string> polish = {Legacy("\xBF\xF3\xB3w"), Legacy("ksi\xB9\xBFka"),
                                              Legacy("\x9Cwiat")};
  const CodePage* page = ChooseCodePage(polish, Reading("fr"));
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->short_name, "CP1250");
  const std::vector<std::u16string> russian = {Legacy("\xCC\xEE\xF1\xEA\xE2\xE0"),
                                               Legacy("\xF9\xF3\xEA\xE0")};
  page = ChooseCodePage(russian, Reading("pl"));
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->short_name, "CP1251");
}

// A page that cannot read a name is out, however common: CP1252 leaves
// 0x81 undefined, which CP437 reads as "ü".
TEST(ChooseCodePage, TakesThePageThatReadsTheMostNames) {
  const std::vector<std::u16string> names = {Legacy("M\x81ller.txt")};
  const CodePage* page = ChooseCodePage(names, Reading(""));
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->short_name, "CP437");
  EXPECT_EQ(DecodeLegacyName(names[0], *page), u"Müller.txt");
}

class WordListTest : public ::testing::Test {
 protected:
  // "krčma" known: a reading that gives it gains on one that does not.
  const std::vector<std::u16string> names_ = {Legacy("kr\xE8ma")};

  std::u16string ChosenReading(const NameReading& reading) {
    const CodePage* page = ChooseCodePage(names_, reading);
    if (!page) return u"(none)";
    return DecodeLegacyName(names_[0], *page).value_or(u"(unread)");
  }

  testing::TempFolder lists_;
};

// A hunspell dictionary: a count, then "word/flags", in the page its affix
// file's SET line names.
TEST_F(WordListTest, AHunspellDictionaryTurnsATieToItsWords) {
  lists_.WriteFile("cs_CZ.aff", "SET ISO8859-2\nTRY a\n");
  lists_.WriteFile("cs_CZ.dic", "3\npes/M\nkr\xE8ma/ZQ\nst\xF9l\n");
  EXPECT_EQ(ChosenReading(Reading("")), u"krèma");  // without the list
  EXPECT_EQ(ChosenReading(Reading("", {lists_.Path()})), u"krčma");
}

// A plain list (/usr/share/dict): UTF-8, one word a line; it outweighs the
// locale's pages.
TEST_F(WordListTest, APlainWordListOutweighsTheLocale) {
  lists_.WriteFile("french", "cr\xC3\xA8me\nkr\xC3\xA8ma\npain\n");
  EXPECT_EQ(ChosenReading(Reading("cs")), u"krčma");  // without the list
  EXPECT_EQ(ChosenReading(Reading("cs", {lists_.Path()})), u"krèma");
}

// Files that are neither kind are not read as lists.
TEST_F(WordListTest, OtherFilesAreNotLists) {
  lists_.WriteFile("cs_CZ.aff", "SET UTF-8\nkr\xC4\x8Dma\n");
  lists_.WriteFile("notes.txt", "kr\xC4\x8Dma\n");
  EXPECT_EQ(ChosenReading(Reading("", {lists_.Path(), lists_.PathOf("missing")})), u"krèma");
}

}  // namespace
}  // namespace glyphwash
