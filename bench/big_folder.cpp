/*
 * Makes the large folders of empty files that benchmarks work on, together with a replacement
 * table suited to their names. The constructor builds the table from ICU's decomposition data,
 * then creates one file per generated name and keeps each name in UTF-16. Get makes a folder of a
 * given size once and hands out the same one afterwards, so its users share the files and should
 * leave them as they found them.
 */
#include "bench/big_folder.h"

#include <fcntl.h>
#include <unicode/unorm2.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

#include "platform/name_codec.h"

namespace glyphwash::bench {
namespace {

// Lines "letter=every precomposed Latin letter built on it", the way a user's
// table removes diacritics, plus a few ligatures and deletions.
std::vector<std::u16string> MakeTable() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) throw std::runtime_error("no NFD data");
  std::map<char16_t, std::u16string> sets;
  for (UChar32 c = 0xC0; c < 0x2000; ++c) {
    if (c >= 0x250 && c < 0x1E00) continue;  // beyond the Latin blocks
    UChar decomposition[8];
    // ICU functions do nothing when handed a failed status, so it is reset for each character.
    status = U_ZERO_ERROR;
    const int32_t length = unorm2_getDecomposition(nfd, c, decomposition, 8, &status);
    // The length is negative for a character without a decomposition, such as ø, which is why the
    // extra lines below name it. ế gives e and two accents, so it goes into the set of e.
    if (U_FAILURE(status) || length < 2) continue;
    const char16_t base = decomposition[0];
    // Drops bases outside ASCII: ǽ is built on æ, and the range also takes in Greek letters.
    if ((base >= u'a' && base <= u'z') || (base >= u'A' && base <= u'Z')) {
      sets[base] += static_cast<char16_t>(c);
    }
  }
  std::vector<std::u16string> lines;
  for (const auto& [base, set] : sets) lines.push_back(std::u16string(1, base) + u"=" + set);
  for (const char16_t* extra : {u"ss=ß", u"ae=æ", u"AE=Æ", u"oe=œ", u"OE=Œ", u"o=ø", u"O=Ø",
                                u"d=đð", u"D=ĐÐ", u"l=ł", u"L=Ł", u"<=´`¨"}) {
    // There are at most 52 letter lines, so the cap can cut off the last extras; the combining
    // line then makes 60 at most.
    if (lines.size() >= 59) break;
    lines.push_back(extra);
  }
  // Combining accents, as in names written decomposed, are dropped.
  std::u16string combining = u"=";
  for (char16_t c = 0x300; c < 0x370; ++c) combining += c;
  lines.push_back(combining);
  return lines;
}

// Names of about 20 code units: two words, some with diacritics, a number and
// an extension.
std::vector<std::string> MakeNames(int count) {
  static const char* const kWords[] = {
      "Fotografía", "Ñandú",   "Canción", "Año",     "Señal",  "Müller", "Crème", "Façade",
      "Łódź",       "Dvořák",  "Škoda",   "Ålesund", "São",    "Café",   "Niño",  "Zoë",
      "Ærø",        "Straße",  "Œuvre",   "Żółw",    "Kraków", "Ürün",   "Photo", "Report",
      "Budget",     "Invoice", "Holiday", "Tiếng",   "Việt",   "Ḿarsh",  "Ōsaka", "Ĳssel"};
  static const char* const kExtensions[] = {".jpg", ".txt", ".pdf", ".mp3", ".docx"};
  // The fixed seed gives the same names on every run with the same standard library.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<std::size_t> extension(0, std::size(kExtensions) - 1);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  char number[12];
  for (int i = 0; i < count; ++i) {
    // Words repeat, so the number is what keeps the names distinct, as O_EXCL below requires; 42
    // gives 00042.
    std::snprintf(number, sizeof number, "%05d", i);
    names.push_back(std::string(kWords[word(rng)]) + "_" + kWords[word(rng)] + "_" + number +
                    kExtensions[extension(rng)]);
  }
  return names;
}

}  // namespace

BigFolder::BigFolder(int files) : table_lines(MakeTable()), table(table_lines) {
  for (const std::string& name : MakeNames(files)) {
    const int fd = open(folder.PathOf(name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + name);
    close(fd);
    names.push_back(NameFromBytes(name));
  }
}

// If the constructor throws, the entry stays null and the next call tries again.
BigFolder& BigFolder::Get(int files) {
  static std::map<int, std::unique_ptr<BigFolder>> made;
  std::unique_ptr<BigFolder>& folder = made[files];
  if (!folder) folder = std::make_unique<BigFolder>(files);
  return *folder;
}

}  // namespace glyphwash::bench
