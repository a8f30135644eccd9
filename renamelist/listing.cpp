#include "renamelist/listing.h"

#include <vector>

#include "util/encoded_name.h"

namespace glyphwash {

ListingResult ListFolder(const std::u16string& folder, const SubstTable& table, bool renames_only,
                         bool has_record, FileSystem& fs, RenameRowStore& rows) {
  ListingResult result;
  rows.Clear();
  std::vector<FolderEntry> entries;
  if (!folder.empty() && fs.ListFolder(folder, entries).ok()) {
    rows.Reserve(entries.size());
    for (FolderEntry& entry : entries) {
      if (entry.name == u"." || entry.name == u"..") continue;
      if (!result.refusal.ok()) {  // no more rows, but the entries are still there
        result.unlisted.push_back(std::move(entry.name));
        continue;
      }
      // One filter call serves both the check and the row.
      std::u16string proposal = table.FilterName(entry.name);
      if (renames_only && proposal == entry.name) {
        result.unlisted.push_back(std::move(entry.name));
        continue;
      }
      // Most names encode as they are: the entry's string then becomes the
      // row's, rather than a copy of it.
      const bool as_is = EncodesAsItIs(entry.name);
      std::u16string encoded = as_is ? std::move(entry.name) : EncodeName(entry.name);
      RenameRow row{std::move(encoded), std::move(proposal), entry.kind};
      // A refused row is left as it was.
      result.refusal = rows.Add(std::move(row));
      if (!result.refusal.ok()) result.unlisted.push_back(as_is ? std::move(row.name) : entry.name);
    }
    rows.Sort();
  }
  result.availability = ComputeAvailability(folder, rows.Count(), has_record);
  return result;
}

}  // namespace glyphwash
