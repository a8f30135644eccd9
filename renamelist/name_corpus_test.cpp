// The names corpus (renamelist/testdata/name_corpus.tsv, written by
// scripts/make_name_corpus.py): damaged and clean names of many languages,
// each listed the way a folder of them would be, with the shipped table.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/legacy_names.h"
#include "renamelist/listing.h"
#include "renamelist/subst_table.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

struct CorpusName {
  std::string kind;
  std::string language;
  std::string page;  // the damage's code page, "-" for none
  std::string clean;
  std::u16string name;      // as the listing reads it from disk
  bool unchanged = false;   // the proposal is the name itself
  std::u16string expected;  // otherwise
  // Why the program is known to get it wrong; `expected` is then what it
  // proposes meanwhile, and the name counts as a miss.
  std::string miss;
};

// The corpus writes "\uXXXX" and "\UXXXXXXXX" for what the eye would miss.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'u' || text[i + 1] == 'U')) {
      const std::size_t digits = text[i + 1] == 'u' ? 4 : 8;
      const char32_t c = static_cast<char32_t>(std::stoul(std::string(text.substr(i + 2, digits)), nullptr, 16));
      // Written out as UTF-8 by hand: the code point is below U+110000.
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
      i += 2 + digits;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string Unhex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

const std::vector<CorpusName>& Corpus() {
  static const std::vector<CorpusName> corpus = [] {
    std::vector<CorpusName> names;
    std::ifstream in(GLYPHWASH_NAME_CORPUS);
    EXPECT_TRUE(in) << "cannot read " << GLYPHWASH_NAME_CORPUS;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::vector<std::string> f = Fields(line);
      if (f.size() != 6 && f.size() != 7) {
        ADD_FAILURE() << "not six or seven fields: " << line;
        continue;
      }
      CorpusName name{f[0], f[1], f[2], Unescape(f[3]), {}, f[5] == "=", {},
                      f.size() == 7 ? f[6] : std::string()};
      name.name = NameFromBytes(f[4].rfind("hex:", 0) == 0 ? Unhex(f[4].substr(4)) : Unescape(f[4]));
      if (!name.unchanged) name.expected = NameFromBytes(Unescape(f[5]));
      names.push_back(std::move(name));
    }
    return names;
  }();
  return corpus;
}

SubstTable ShippedTable() {
  RealFileSystem fs;
  SubstTable table;
  const Status loaded = LoadSubstTable(fs, NameFromBytes(GLYPHWASH_DEFAULT_TABLE), table);
  EXPECT_TRUE(loaded.ok()) << NameToBytes(loaded.message());
  return table;
}

// A name as a failure shows it: bytes that are not UTF-8 as \xNN, what
// cannot be seen as \uXXXX.
std::string Shown(std::u16string_view name) {
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    char unit[16];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size()) {  // a pair: emoji
      shown += NameToBytes(name.substr(i++, 2));
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      std::snprintf(unit, sizeof unit, "\\x%02X", static_cast<unsigned>(c - 0xDC00));
      shown += unit;
    } else if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || (c >= 0x2000 && c <= 0x206F) ||
               c == 0x061C || c == 0x3000 || c == 0xFEFF || (c >= 0x0300 && c <= 0x036F)) {
      std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(c));
      shown += unit;
    } else {
      shown += NameToBytes(name.substr(i, 1));
    }
  }
  return shown;
}

class NameCorpusTest : public ::testing::TestWithParam<std::string> {};

// Every folder of the class is listed as a walk would have read it, with no
// word lists and no language, so that the result is the same on every
// machine; every row must propose what the clean word gets.
TEST_P(NameCorpusTest, EveryNameIsProposedAsItsCleanWord) {
  const std::string& kind = GetParam();
  using Folder = std::tuple<std::string, std::string>;  // language, page
  std::map<Folder, std::vector<const CorpusName*>> folders;
  for (const CorpusName& name : Corpus()) {
    if (name.kind == kind) folders[{name.language, name.page}].push_back(&name);
  }
  ASSERT_FALSE(folders.empty()) << "no " << kind << " names in the corpus";

  const SubstTable table = ShippedTable();
  NameReading reading;
  reading.language.clear();
  reading.word_folders.clear();
  std::size_t right = 0;
  std::size_t total = 0;
  std::vector<std::string> misses;
  for (const auto& [folder, names] : folders) {
    const auto& [language, page] = folder;
    ReadEntries entries;
    for (const CorpusName* name : names) entries.Add(name->name, EntryKind::File);
    RenameRowStore rows;
    const std::u16string path = NameFromBytes("/corpus/" + kind + "/" + language + "/" + page);
    const ListingResult result = ListRenameRows(path, entries, table, false, false, rows, reading);
    ASSERT_TRUE(result.refusal.ok()) << kind << " " << language << " " << page;
    std::map<std::u16string, std::u16string> proposals;  // old name -> proposal
    for (std::size_t i = 0; i < rows.Count(); ++i) {
      proposals[DecodeName(rows.At(i).name)] = std::u16string(rows.At(i).value);
    }
    ASSERT_EQ(proposals.size(), names.size()) << kind << " " << language << " " << page;
    for (const CorpusName* name : names) {
      const std::u16string& expected = name->unchanged ? name->name : name->expected;
      const std::u16string& proposal = proposals[name->name];
      const std::string where = kind + ", " + language + ", page " + page + ": " + name->clean +
                                " on disk as " + Shown(name->name);
      ++total;
      if (name->miss.empty()) {
        right += proposal == expected;
      } else {
        misses.push_back(where + " (" + name->miss + ")");
      }
      EXPECT_EQ(Shown(proposal), Shown(expected))
          << where
          << (result.code_page ? std::string(", read as ") + result.code_page->short_name : "")
          << (name->miss.empty() ? "" : "; a known miss that changed: update the corpus");
    }
  }
  char rate[96];
  std::snprintf(rate, sizeof rate, "%zu of %zu (%.1f %%)", right, total, 100.0 * right / total);
  std::cout << kind << ": " << rate << " proposed right\n";
  for (const std::string& miss : misses) std::cout << "  known miss: " << miss << "\n";
  RecordProperty("rate", rate);
}

INSTANTIATE_TEST_SUITE_P(Classes, NameCorpusTest,
                         ::testing::Values("legacy", "mojibake", "nfd", "mixed", "spaces",
                                           "invisible", "clean"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace glyphwash
