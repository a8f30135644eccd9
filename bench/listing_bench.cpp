#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unicode/unorm2.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/listing.h"
#include "renamelist/rename_rows.h"
#include "renamelist/subst_table.h"
#include "renaming/rename_log_file.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

constexpr int kFileCount = 100000;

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
    status = U_ZERO_ERROR;
    const int32_t length = unorm2_getDecomposition(nfd, c, decomposition, 8, &status);
    if (U_FAILURE(status) || length < 2) continue;
    const char16_t base = decomposition[0];
    if ((base >= u'a' && base <= u'z') || (base >= u'A' && base <= u'Z')) {
      sets[base] += static_cast<char16_t>(c);
    }
  }
  std::vector<std::u16string> lines;
  for (const auto& [base, set] : sets) lines.push_back(std::u16string(1, base) + u"=" + set);
  for (const char16_t* extra : {u"ss=ß", u"ae=æ", u"AE=Æ", u"oe=œ", u"OE=Œ", u"o=ø", u"O=Ø",
                                u"d=đð", u"D=ĐÐ", u"l=ł", u"L=Ł", u"<=´`¨"}) {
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
std::vector<std::string> MakeNames() {
  static const char* const kWords[] = {
      "Fotografía", "Ñandú",   "Canción", "Año",     "Señal",  "Müller", "Crème", "Façade",
      "Łódź",       "Dvořák",  "Škoda",   "Ålesund", "São",    "Café",   "Niño",  "Zoë",
      "Ærø",        "Straße",  "Œuvre",   "Żółw",    "Kraków", "Ürün",   "Photo", "Report",
      "Budget",     "Invoice", "Holiday", "Tiếng",   "Việt",   "Ḿarsh",  "Ōsaka", "Ĳssel"};
  static const char* const kExtensions[] = {".jpg", ".txt", ".pdf", ".mp3", ".docx"};
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<std::size_t> extension(0, std::size(kExtensions) - 1);
  std::vector<std::string> names;
  names.reserve(kFileCount);
  char number[8];
  for (int i = 0; i < kFileCount; ++i) {
    std::snprintf(number, sizeof number, "%05d", i);
    names.push_back(std::string(kWords[word(rng)]) + "_" + kWords[word(rng)] + "_" + number +
                    kExtensions[extension(rng)]);
  }
  return names;
}

// Made once per run, shared by every benchmark.
struct BigFolder {
  testing::TempFolder folder;
  std::vector<std::u16string> names;
  SubstTable table;

  BigFolder() : table(MakeTable()) {
    for (const std::string& name : MakeNames()) {
      const int fd = open(folder.PathOf(name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
      if (fd < 0) throw std::runtime_error("cannot create " + name);
      close(fd);
      names.push_back(NameFromBytes(name));
    }
  }

  static BigFolder& Get() {
    static BigFolder instance;
    return instance;
  }
};

void BM_Listing(benchmark::State& state) {
  BigFolder& big = BigFolder::Get();
  RealFileSystem fs;
  RenameLogFile log(fs, big.folder.Path16() + u"/none.log");
  RenameRowStore rows;
  for (auto _ : state) {
    ListingResult result = ListFolder(big.folder.Path16(), big.table, false, log, fs, rows);
    benchmark::DoNotOptimize(result);
    if (rows.Count() != kFileCount) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_Listing)->Unit(benchmark::kMillisecond);

// What any listing of the folder costs at least: read the entries, look at
// each one's type and sort the names without regard to case.
void BM_ListingFloor(benchmark::State& state) {
  BigFolder& big = BigFolder::Get();
  std::vector<std::string> names;
  for (auto _ : state) {
    names.clear();
    DIR* dir = opendir(big.folder.Path().c_str());
    if (dir == nullptr) {
      state.SkipWithError("cannot open folder");
      break;
    }
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      struct stat status {};
      if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * kFileCount);
}
BENCHMARK(BM_ListingFloor)->Unit(benchmark::kMillisecond);

// One name of about 20 code units per iteration.
void BM_FilterName(benchmark::State& state) {
  BigFolder& big = BigFolder::Get();
  std::size_t units = 0;
  for (std::size_t i = 0; i < 1000; ++i) units += big.names[i].size();
  state.counters["units_per_name"] = static_cast<double>(units) / 1000;
  std::size_t i = 0;
  for (auto _ : state) {
    std::u16string proposal = big.table.FilterName(big.names[i]);
    benchmark::DoNotOptimize(proposal);
    i = i + 1 == big.names.size() ? 0 : i + 1;
  }
  std::size_t characters = 0;
  for (const std::u16string& line : big.table.Lines())
    characters += line.size() - line.find(u'=') - 1;
  state.counters["table_lines"] = static_cast<double>(big.table.Lines().size());
  state.counters["table_chars"] = static_cast<double>(characters);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilterName);

}  // namespace
}  // namespace glyphwash
