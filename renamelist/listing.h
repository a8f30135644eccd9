#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "renamelist/availability.h"
#include "renamelist/clash_check.h"
#include "renamelist/legacy_names.h"
#include "renamelist/rename_rows.h"
#include "renamelist/subst_table.h"
#include "util/work_progress.h"

namespace glyphwash {

struct ListingResult {
  Availability availability;
  // The row store's refusal, when an entry's name clashed with a row already
  // added; the rows added before it stay.
  Status refusal;
  // The folder's entries that got no row: left out by "Show only renames", or
  // not reached after a refusal. Their names are taken all the same.
  std::vector<std::u16string> unlisted;
  // The folder's sub-folders, all of them whatever `renames_only` left out,
  // in the order they were read: the folder tree takes them from here
  // instead of reading the folder again. None when it could not be read.
  std::vector<std::u16string> sub_folders;
  // The user stopped the listing (WorkProgress::Stopped): no rows at all.
  bool stopped = false;
  // The page the folder's names that are not UTF-8 were read with, and how
  // many of them it read; null when the folder has none or no page reads
  // them. A name it could not read keeps its bytes as they are.
  const CodePage* code_page = nullptr;
  std::size_t decoded = 0;
};

// Fills `rows` with the folder's direct entries, old name beside the proposed
// new name, sorted, and works out the availability. A folder that cannot be
// searched gives no rows and no error. With `renames_only`, entries whose
// proposal equals their name are left out. `has_record`: the rename log
// holds a record for the folder. `progress`, when given, hears of each entry
// read and can stop the listing between two entries. A name that is not
// UTF-8 is proposed as `reading` reads it; its row keeps the name's bytes.
// `facts`, when given, are made anew for the rows, for the clash check that
// follows.
ListingResult ListRenameRows(const std::u16string& folder, const SubstTable& table,
                             bool renames_only, bool has_record, FileSystem& fs,
                             RenameRowStore& rows, WorkProgress* progress = nullptr,
                             const NameReading& reading = NameReading{},
                             ClashFacts* facts = nullptr);

// A folder's entries as FileSystem::VisitFolder passed them, kept in one
// string (each entry's kind, length and name), so that a walk can keep a
// whole tree's without an allocation per name.
class ReadEntries {
 public:
  void Add(std::u16string_view name, EntryKind kind);
  std::size_t Count() const { return count_; }
  // Passes each entry to `take(name, kind)`, in the order they were added.
  template <typename Take>
  void ForEach(const Take& take) const {
    for (std::size_t at = 0; at < packed_.size();) {
      const auto kind = static_cast<EntryKind>(packed_[at]);
      const std::size_t length = (std::size_t{packed_[at + 1]} << 16) | packed_[at + 2];
      take(std::u16string_view(packed_).substr(at + 3, length), kind);
      at += 3 + length;
    }
  }

 private:
  std::u16string packed_;
  std::size_t count_ = 0;
};

// The same on the folder's entries as a walk just read them, without
// reading the folder again.
ListingResult ListRenameRows(const std::u16string& folder, const ReadEntries& entries,
                             const SubstTable& table, bool renames_only, bool has_record,
                             RenameRowStore& rows, const NameReading& reading = NameReading{});

}  // namespace glyphwash
