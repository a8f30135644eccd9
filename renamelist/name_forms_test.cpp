// Names of many languages, as a listing with the shipped table proposes them.

#include "renamelist/name_forms.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/listing.h"
#include "renamelist/subst_table.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

// The proposal is the name as it is on disk: no rename.
const std::u16string kUnchanged = u"<unchanged>";

struct NameCase {
  std::string label;
  std::u16string name;  // as written here: composed, escape units as U+DC80..U+DCFF
  bool decomposed;      // stored as macOS stores names
  std::u16string expected;
};

std::u16string Decompose(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::UnicodeString result =
      nfd->normalize(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())), status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return std::u16string(result.getBuffer(), static_cast<std::size_t>(result.length()));
}

// The escape unit of a byte that is not UTF-8, as the name codec makes it.
std::u16string Byte(unsigned char byte) { return NameFromBytes(std::string(1, char(byte))); }

std::string Hex(char16_t unit) {
  char text[16];
  std::snprintf(text, sizeof text, "U%04X", static_cast<unsigned>(unit));
  return text;
}

std::vector<NameCase> Corpus() {
  std::vector<NameCase> cases = {
      // Cyrillic and Greek keep their letters however the disk stored them.
      {"RussianNfc", u"нетленный.txt", false, kUnchanged},
      {"RussianNfd", u"нетленный.txt", true, kUnchanged},
      {"RussianShortINfd", u"йогурт", true, kUnchanged},
      {"RussianShortINfc", u"йогурт", false, kUnchanged},
      {"RussianYoNfd", u"ёлка Ёж.jpg", true, kUnchanged},
      {"RussianYoNfc", u"ёлка Ёж.jpg", false, kUnchanged},
      {"GreekTonosNfc", u"Αθήνα.pdf", false, kUnchanged},
      {"GreekTonosNfd", u"Αθήνα.pdf", true, kUnchanged},
      {"GreekAlphaNfd", u"άλφα", true, kUnchanged},
      {"GreekAlphaNfc", u"άλφα", false, kUnchanged},
      // Latin letters become plain, composed or not, and mixed.
      {"CzechNfd", u"Dvořák.mp3", true, u"Dvorak.mp3"},
      {"CzechNfc", u"Dvořák.mp3", false, u"Dvorak.mp3"},
      {"GermanNfd", u"Müller", true, u"Muller"},
      {"MixedNfdAndNfc", u"Mu\u0308ller Café", false, u"Muller Cafe"},
      {"CyrillicBesideLatinNfd", u"Dvořák – нетленный", true, u"Dvorak - нетленный"},
      {"LooseMarkStillDeleted", u"q\u0301.txt", false, u"q.txt"},
      {"MarkOnCyrillicAfterLatinNfd", u"é й", true, u"e й"},
      // Clean names of many languages stay as the listing gave them.
      {"LatinPlain", u"Report 2024-03 (final).txt", false, kUnchanged},
      {"LatinDiacritics", u"Élève à l'école.txt", false, u"Eleve a l'ecole.txt"},
      {"Cyrillic", u"Отчёт за май.docx", false, kUnchanged},
      {"Greek", u"Ελληνικά κείμενα.txt", false, kUnchanged},
      {"Arabic", u"تقرير سنوي.pdf", false, kUnchanged},
      {"ArabicHarakat", u"مُحَمَّد.txt", false, kUnchanged},
      {"Hebrew", u"דוח שנתי.pdf", false, kUnchanged},
      {"HebrewPointed", u"שָׁלוֹם.txt", false, kUnchanged},
      {"Japanese", u"東京の写真.jpg", false, kUnchanged},
      {"Chinese", u"年度报告.xlsx", false, kUnchanged},
      {"Korean", u"사진 모음.jpg", false, kUnchanged},
      {"KoreanNfd", u"사진 모음.jpg", true, kUnchanged},
      {"Hindi", u"नमस्ते दुनिया.txt", false, kUnchanged},
      {"Emoji", u"🎉 party 🇫🇷.jpg", false, kUnchanged},
      // Joiners that hold something together stay.
      {"ZwjFamily", u"family 👨\u200D👩\u200D👧.jpg", false, kUnchanged},
      {"ZwjAfterVariationSelector", u"❤\uFE0F\u200D🔥.png", false, kUnchanged},
      {"ZwjAfterSkinTone", u"👩🏽\u200D💻 work", false, kUnchanged},
      {"ZwnjPersian", u"می\u200Cخواهم.txt", false, kUnchanged},
      {"ZwnjPersianPlural", u"کتاب\u200Cها", false, kUnchanged},
      {"ZwjHindiAfterVirama", u"क्\u200Dष.txt", false, kUnchanged},
      {"ZwnjMalayalam", u"കാര്\u200Cത്തിക", false, kUnchanged},
      // ... and elsewhere go.
      {"ZwjBetweenLatin", u"ab\u200Dcd.txt", false, u"abcd.txt"},
      {"ZwnjBetweenLatin", u"Auf\u200Clage", false, u"Auflage"},
      {"ZwjEmojiThenLetter", u"👍\u200Dok", false, u"👍ok"},
      {"ZwnjAtTheEnd", u"کتاب\u200C", false, u"کتاب"},
      {"ZwnjBetweenScripts", u"a\u200Cب", false, u"aب"},
      {"ZwnjAfterLatinNfd", u"é\u200Cx", true, u"ex"},
      {"RightToLeftOverride", u"photo\u202Egpj.exe", false, u"photogpj.exe"},
      // Names damaged on their way are read back before the table washes
      // them.
      {"MojibakeCp1252", u"dÃ©fouraillÃ©.mp3", false, u"defouraille.mp3"},
      {"MojibakeCp1250", u"niedezinwestycyjnÄ…", false, u"niedezinwestycyjna"},
      {"MojibakeCyrillic", u"ÐœÐ¾ÑÐºÐ²Ð°.mp3", false, u"Москва.mp3"},
      {"RealCapitalsLeftAlone", u"SÃO PAULO.jpg", false, u"SAO PAULO.jpg"},
      // Escape units (bytes that were not UTF-8) stay, and nothing composes
      // across them.
      {"EscapeBesideAccent", u"café" + Byte(0xFF) + u".txt", false, u"cafe" + Byte(0xFF) + u".txt"},
      {"EscapeBetweenLetterAndMark", u"e" + Byte(0xE9) + u"\u0301x", false,
       u"e" + Byte(0xE9) + u"x"},
      {"EscapeAfterNfdLetter", u"Mu\u0308" + Byte(0xFF) + u"ller", false,
       u"Mu" + Byte(0xFF) + u"ller"},
      {"EscapeBeforeNfdCyrillic", Byte(0x80) + u"йогурт", true, kUnchanged},
      {"EscapeBesideJoiner", Byte(0xA0) + u"\u200D" + Byte(0xA1), false, Byte(0xA0) + Byte(0xA1)},
  };
  const char16_t spaces[] = {0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
                             0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
                             0x200A, 0x202F, 0x205F, 0x3000, 0x2028, 0x2029};
  for (const char16_t space : spaces) {
    cases.push_back(
        {"Space" + Hex(space), u"100" + std::u16string(1, space) + u"km", false, u"100 km"});
  }
  const char16_t invisible[] = {0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF, 0x00AD,
                                0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C,
                                0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  for (const char16_t unit : invisible) {
    cases.push_back({"Invisible" + Hex(unit), u"in" + std::u16string(1, unit) + u"visible.txt",
                     false, u"invisible.txt"});
  }
  return cases;
}

// Decomposes the runs between escape units, as a disk would store them.
std::u16string Stored(const NameCase& c) {
  if (!c.decomposed) return c.name;
  std::u16string stored;
  std::size_t run = 0;
  for (std::size_t i = 0; i <= c.name.size(); ++i) {
    if (i < c.name.size() && !(c.name[i] >= 0xDC80 && c.name[i] <= 0xDCFF)) continue;
    stored += Decompose(c.name.substr(run, i - run));
    if (i < c.name.size()) stored += c.name[i];
    run = i + 1;
  }
  return stored;
}

SubstTable DefaultTable() {
  RealFileSystem fs;
  SubstTable table;
  const Status loaded = LoadSubstTable(fs, NameFromBytes(GLYPHWASH_DEFAULT_TABLE), table);
  EXPECT_TRUE(loaded.ok()) << NameToBytes(loaded.message());
  return table;
}

TEST(NameFormsTest, TheListingProposesEachNameOfTheCorpus) {
  const std::vector<NameCase> cases = Corpus();
  testing::TempFolder folder;
  for (const NameCase& c : cases) {
    const std::u16string stored = Stored(c);
    ASSERT_FALSE(folder.Exists(NameToBytes(stored))) << c.label << ": twice in the corpus";
    folder.WriteFile(NameToBytes(stored), "");
  }

  RealFileSystem fs;
  RenameRowStore rows;
  const ListingResult result =
      ListRenameRows(folder.Path16(), DefaultTable(), false, false, fs, rows);
  ASSERT_TRUE(result.refusal.ok());
  std::map<std::u16string, std::u16string> proposals;  // old name -> proposal
  for (std::size_t i = 0; i < rows.Count(); ++i) {
    proposals[rows.At(i).OldName()] = std::u16string(rows.At(i).value);
  }
  ASSERT_EQ(proposals.size(), cases.size());

  for (const NameCase& c : cases) {
    const std::u16string stored = Stored(c);
    const std::u16string expected = c.expected == kUnchanged ? stored : c.expected;
    EXPECT_EQ(NameToBytes(proposals[stored]), NameToBytes(expected)) << c.label;
  }
}

// What costs nothing must not copy: a clean name comes back as itself.
TEST(NameFormsTest, ACleanNameIsItsOwnPreparedForm) {
  std::u16string room;
  for (const std::u16string& name :
       std::vector<std::u16string>{u"Report.txt", u"Élève.txt", u"нетленный", u"Αθήνα", u"東京",
                                   u"नमस्ते", u"می\u200Cخواهم", u"caf" + Byte(0xE9)}) {
    const PreparedName prepared = PrepareName(name, room);
    EXPECT_EQ(prepared.text.data(), name.data()) << NameToBytes(name);
    EXPECT_FALSE(prepared.only_composed);
  }
  const std::u16string nfd = Decompose(u"йогурт");
  const PreparedName composed = PrepareName(nfd, room);
  EXPECT_EQ(composed.text, u"йогурт");
  EXPECT_TRUE(composed.only_composed);
  const PreparedName cleaned = PrepareName(Decompose(u"й\u200Bй\u200C"), room);
  EXPECT_EQ(cleaned.text, u"й\u200Bй");  // the table's to remove, ZWSP
  EXPECT_FALSE(cleaned.only_composed);
}

// The program judges emoji without ICU's emoji data (it links ICU
// statically, without its data file); the test has the data, and every
// pictographic code point must keep a ZWJ between two of its kind.
TEST(NameFormsTest, AZwjBetweenAnyTwoEmojiStays) {
  std::u16string room;
  int checked = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (!u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)) continue;
    ++checked;
    char16_t units[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, c);
    const std::u16string emoji(units, static_cast<std::size_t>(length));
    const std::u16string sequence = emoji + u"\u200D" + emoji;
    EXPECT_EQ(PrepareName(sequence, room).text, sequence) << "U+" << std::hex << c;
  }
  EXPECT_GT(checked, 3000);  // ICU's emoji data was there
}

}  // namespace
}  // namespace glyphwash
