#pragma once

#include <cstddef>
#include <optional>
#include <string>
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
ClashReport FindClashes(const RenameRowStore& rows, const std::vector<std::u16string>& unlisted,
                        const NameRules& rules);

}  // namespace glyphwash
