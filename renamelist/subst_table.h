#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"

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
  // The same into `out`, whose room serves name after name.
  void FilterNameInto(std::u16string_view name, std::u16string& out) const;

 private:
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  // Writes the filtered name from `out` on, which has room for
  // name.size() * widest_ units; returns its end.
  char16_t* Substitute(std::u16string_view name, char16_t* out) const;

  std::vector<std::u16string> lines_;
  // For each UTF-16 code unit, what the first line whose character set holds
  // it does: >= 0 is the one unit that replaces it (the unit itself when no
  // line holds it); < 0 is -(line + 1) for a line whose replacement is not a
  // single unit, spelled out in spans_. Empty in a default-made table.
  std::vector<std::int32_t> unit_action_;
  std::vector<Span> spans_;  // per line: its replacement in pool_, empty to delete
  std::u16string pool_;      // every line's replacement, one after another
  std::size_t widest_ = 1;   // the most units one unit of a name turns into
};

// The same result as SubstTable::FilterName, by scanning every line for every
// character: the reference the fast table is checked against.
std::u16string FilterNameByScan(const std::vector<std::u16string>& lines, std::u16string_view name);

// The table file beside the executable: its path with the extension ".ini".
std::u16string SubstTablePath(std::u16string_view executable_path);

// The largest table file that is read: thousands of times the default
// table, and still a bound on what a hostile file can take.
inline constexpr std::size_t kSubstTableSizeLimit = std::size_t{16} << 20;

// Loads the table file. A missing file gives an empty table; a file that
// exists but cannot be read (also one that is not a regular file, or is
// larger than kSubstTableSizeLimit) gives the message
// `Cannot open file "<path>". <system error text>`.
Status LoadSubstTable(FileSystem& fs, const std::u16string& path, SubstTable& table);
// The same, but a missing file fails with code Missing (and no text),
// leaving `table` as it was.
Status ReadSubstTable(FileSystem& fs, const std::u16string& path, SubstTable& table);

}  // namespace glyphwash
