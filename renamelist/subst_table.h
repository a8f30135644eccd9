#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace glyphwash {

// The substitution table: ordered lines "replacement=characters". The first
// line whose character set holds a character decides what becomes of it;
// the replacement "<" deletes it, any other replacement (empty included) is
// inserted literally and never examined again.
class SubstTable {
 public:
  SubstTable() = default;
  explicit SubstTable(std::vector<std::u16string> lines);

  const std::vector<std::u16string>& Lines() const { return lines_; }

  // The proposed new name for `name`. Cost per character is O(1).
  std::u16string FilterName(std::u16string_view name) const;

 private:
  std::vector<std::u16string> lines_;
  // For each UTF-16 code unit, the index of the first line whose character
  // set holds it, or -1.
  std::vector<std::int32_t> first_line_;
  std::vector<std::u16string> replacements_;
  std::vector<bool> deletes_;
};

// The same result as SubstTable::FilterName, by scanning every line for every
// character: the reference the fast table is checked against.
std::u16string FilterNameByScan(const std::vector<std::u16string>& lines, std::u16string_view name);

// The table file beside the executable: its path with the extension ".ini".
std::u16string SubstTablePath(std::u16string_view executable_path);

// Loads the table file. A missing file gives an empty table; a file that
// exists but cannot be read gives the message
// `Cannot open file "<path>". <system error text>`.
std::optional<std::u16string> LoadSubstTable(FileSystem& fs, const std::u16string& path,
                                             SubstTable& table);

}  // namespace glyphwash
