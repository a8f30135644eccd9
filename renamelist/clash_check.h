#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "renamelist/rename_rows.h"

namespace glyphwash {

// Why a row's rename would fail before it touches the disk, or leave a name
// the user would not want.
enum class ClashKind {
  EmptyName,        // the new name is empty
  TakenByEntry,     // another row's entry keeps the name: not renamed, or its rename fails too
  TakenUntilLater,  // another row's entry holds the name and is renamed only further down
  TakenByNewName,   // an earlier row is renamed to it
  TakenByUnlisted,  // an entry of the folder that has no row
  // The new name itself, whatever else is in the folder:
  ReservedName,      // "." or "..", which name folders of their own
  BecomesHidden,     // begins with "." where the old name did not: hidden from lists (not Windows)
  RefusedCharacter,  // the medium refuses a character of it
  RefusedEnding,     // the medium refuses a name that ends in a dot or a space
  TooLong,           // longer than the medium takes
};

// The kinds that mean "another entry has the name".
bool IsTaken(ClashKind kind);

struct RowClash {
  std::size_t row = 0;
  ClashKind kind = ClashKind::EmptyName;
  // The entry in the way: its name, or for TakenByNewName the old name of the
  // row that takes the name first. For RefusedCharacter and RefusedEnding the
  // character. Empty for the others.
  std::u16string holder;
  // For TooLong: the name's length and the medium's limit, in its unit.
  std::size_t length = 0;
  std::size_t limit = 0;
  NameRules::LengthUnit unit = NameRules::LengthUnit::Bytes;

  friend bool operator==(const RowClash&, const RowClash&) = default;
};

struct ClashReport {
  std::vector<RowClash> clashes;  // by row, ascending

  // The clash of the row, or null.
  const RowClash* Find(std::size_t row) const;
  std::size_t EmptyCount() const;
  std::size_t TakenCount() const;
};

// The clash in a few words, for a line of its own: "exists: ete.txt",
// "empty name", "too long: 404 of 255 UTF-16 units".
std::u16string ClashReason(const RowClash& clash);
// A character as a reason names it: quoted, or "U+0009" for a control
// character.
std::u16string CharacterShown(std::u16string_view character);

// What is wrong with `new_name` (the proposal for the entry `old_name`) on
// a medium with `rules`, whatever else the folder holds; nullopt when
// nothing is. A name with path delimiters moves the entry below the folder:
// each part is judged.
std::optional<RowClash> CheckNewName(std::u16string_view old_name, std::u16string_view new_name,
                                     const NameRules& rules);

// What FindClashes works out for each row apart from the other rows (the
// hashes of its names, whether it renames, what its new name is like), made
// ahead where the rows are made: the listing adds each row's facts while the
// row's names are still in the cache, so that the check after it only plays
// Apply's order. Worked out later, each row is a miss in a large folder's
// text, in the order of the sorted rows. The medium's rules are not needed
// yet: the check judges a new name by its facts, under the rules it is given.
// Only where names compare exactly and the store keeps each old name as it
// is; any other row leaves the facts unusable, and the check works them out
// itself.
class ClashFacts {
 public:
  struct Row {
    std::uint32_t old_hash = 0;  // the index keeps 32 bits of a hash
    std::uint32_t new_hash = 0;  // where the row renames
    // The new name's length in bytes of UTF-8 and in UTF-16 units.
    std::uint16_t utf8_length = 0;
    std::uint16_t utf16_length = 0;
    std::uint8_t traits = 0;  // of the kinds below
  };
  // What a Row's `traits` hold.
  static constexpr std::uint8_t kRenames = 1;
  // Wrong on every medium: empty, "." or "..", or hidden where the old name
  // is not.
  static constexpr std::uint8_t kWrongAnywhere = 2;
  // A character, or an ending, that media with Windows' rules refuse.
  static constexpr std::uint8_t kRefusedByWindows = 4;
  // A path below the folder, or too long to count here: the check reads the
  // new name itself.
  static constexpr std::uint8_t kReadTheName = 8;

  // The facts of the row just added to the store: its name as the store
  // keeps it, the name's hash as the store files it (Prefetch), and its new
  // name. Without the hash the facts are unusable.
  void Add(std::u16string_view name, std::optional<std::size_t> name_hash,
           std::u16string_view value);
  // After RenameRowStore::Sort: the row added `from`th is now at
  // moved_to[from].
  void Reorder(const GrowInPlace<PositionIndex::Position>& moved_to);
  // No rows, and usable again.
  void Clear();

  // Whether the check of `rows` under `rules` can take these facts: names
  // compared exactly, as many rows, which the caller has not changed since.
  bool Fit(const RenameRowStore& rows, const NameRules& rules) const;
  // Row by row, in the order of the rows.
  const Row* data() const { return rows_.data(); }

 private:
  bool usable_ = true;
  GrowInPlace<Row> rows_;
};

// Which rows Apply would fail on because the new name is taken, or whose
// new name CheckNewName finds wrong, found by playing Apply's order on the
// names alone, names compared as the medium compares them (`rules`): every entry of the folder
// holds its name at first (the rows' old names and `unlisted`, the folder's entries that have no
// row). Rows go in list order; a row whose new name equals its old name is skipped. A changed row
// clashes when CheckNewName finds its new name wrong, or when another entry holds the name as the
// medium compares names at that point; then it stays where it is and the check goes on with the
// next row, so every clash shows, not only the one Apply stops at. Otherwise the row's old name
// comes free and the new name is held. A new name with "/" moves the entry into a sub-folder, which
// only the disk can judge: it is held as typed, so two rows moving to the same place still clash.
// O(n) in the number of rows and unlisted entries.
// `facts`, where they Fit, spare the check the work on each row.
ClashReport FindClashes(const RenameRowStore& rows, const std::vector<std::u16string>& unlisted,
                        const NameRules& rules, const ClashFacts* facts = nullptr);

}  // namespace glyphwash
