#pragma once

// The folder the benchmarks share: 100,000 files with accented names of about
// 20 UTF-16 units, and a 60-line table covering about 600 characters. Made
// once per run in a temporary folder. The window's path and its floor are
// measured over a folder of a million files too, made only when they run.

#include <string>
#include <vector>

#include "renamelist/subst_table.h"
#include "tests/support/temp_folder.h"

namespace glyphwash::bench {

constexpr int kFileCount = 100000;
constexpr int kLargeFileCount = 1000000;

struct BigFolder {
  testing::TempFolder folder;
  std::vector<std::u16string> names;
  std::vector<std::u16string> table_lines;  // the table as its file holds it
  SubstTable table;

  explicit BigFolder(int files);
  // The folder of `files` files, made on first use.
  static BigFolder& Get(int files = kFileCount);
};

}  // namespace glyphwash::bench
