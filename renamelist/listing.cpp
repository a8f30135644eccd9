#include "renamelist/listing.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "renamelist/name_forms.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

// Thrown by the visitor to end the folder's reading when the user stops it.
struct ListingStopped {};

// Each entry becomes a row as it is read: a large folder's listing holds no
// list of its entries besides the rows. `read_entries` passes the folder's
// entries to the visitor it is given.
// The quick test before IsLegacyName, which most names fail: four units at
// a time, since an escape unit is one of the few with the top bit set.
bool HasEscapeUnit(std::u16string_view name) {
  constexpr std::uint64_t kTopBits = 0x8000'8000'8000'8000;
  std::size_t i = 0;
  for (; i + 4 <= name.size(); i += 4) {
    std::uint64_t four;
    std::memcpy(&four, name.data() + i, sizeof four);
    if ((four & kTopBits) != 0) break;  // a unit from U+8000 up: look closer
  }
  for (; i < name.size(); ++i) {
    if (name[i] >= 0xDC80 && name[i] <= 0xDCFF) return true;
  }
  return false;
}

// What a row proposes for `name`, in `proposal`. `name` is the name as the
// table should read it; `own` is the entry's name, which a proposal that
// changes nothing but composition keeps.
void Propose(const SubstTable& table, std::u16string_view name, std::u16string_view own,
             std::u16string& room, std::u16string& proposal) {
  const PreparedName prepared = PrepareName(name, room);
  table.FilterNameInto(prepared.text, proposal);
  // A name the table leaves alone once composed keeps its own spelling:
  // the same letters in another sequence are no rename.
  if (prepared.only_composed && std::u16string_view(proposal) == prepared.text) {
    proposal.assign(own);
  }
}

// Each entry becomes a row as it is read: a large folder's listing holds no
// list of its entries besides the rows. `read_entries` passes the folder's
// entries to the visitor it is given. Names that are not UTF-8 wait for the
// end of the folder: their code page is chosen from all of them.
template <typename Read>
ListingResult ListWith(const std::u16string& folder, const SubstTable& table, bool renames_only,
                       bool has_record, RenameRowStore& rows, WorkProgress* progress,
                       const NameReading& reading, ClashFacts* facts, const Read& read_entries) {
  ListingResult result;
  rows.Clear();
  if (facts) facts->Clear();
  if (!folder.empty()) {
    std::u16string proposal;  // all three reused for every entry
    std::u16string escaped;
    std::u16string prepared_room;
    std::vector<std::u16string> legacy_names;
    std::vector<EntryKind> legacy_kinds;
    // `proposal` holds what the table made of `name`; `hash` is the store's
    // of `encoded`, where it gave one.
    const auto add_row = [&](std::u16string_view name, std::u16string_view encoded,
                             std::optional<std::size_t> hash, EntryKind kind) {
      if (renames_only && proposal == name) {
        result.unlisted.emplace_back(name);
        return;
      }
      // A refused row is left as it was.
      result.refusal = rows.Add(encoded, proposal, kind);
      if (!result.refusal.ok()) {
        result.unlisted.emplace_back(name);
      } else if (facts) {
        facts->Add(encoded, hash, proposal);  // while both are in the cache
      }
    };
    const auto add = [&](std::u16string_view name, EntryKind kind) {
      if (progress) {
        if (progress->Stopped()) throw ListingStopped{};
        progress->Step(rows.Count() + result.unlisted.size() + legacy_names.size(), 0, name);
      }
      if (kind == EntryKind::Folder) result.sub_folders.emplace_back(name);
      if (!result.refusal.ok()) {  // no more rows, but the entry is still there
        result.unlisted.emplace_back(name);
        return;
      }
      if (HasEscapeUnit(name) && IsLegacyName(name)) {
        legacy_names.emplace_back(name);
        legacy_kinds.push_back(kind);
        return;
      }
      std::u16string_view encoded = name;  // as most names encode
      if (!EncodesAsItIs(name)) {
        EncodeNameInto(name, escaped);
        encoded = escaped;
      }
      // In a large folder the row's place in the index is a cache miss:
      // filtering the name meanwhile hides most of it.
      const std::optional<std::size_t> hash = rows.Prefetch(encoded);
      // One filter call serves both the check and the row.
      Propose(table, name, name, prepared_room, proposal);
      add_row(name, encoded, hash, kind);
    };
    const auto add_legacy = [&] {
      result.code_page = reading.page ? reading.page : ChooseCodePage(legacy_names, reading);
      for (std::size_t i = 0; i < legacy_names.size(); ++i) {
        const std::u16string& name = legacy_names[i];
        if (!result.refusal.ok()) {
          result.unlisted.push_back(name);
          continue;
        }
        const std::optional<std::u16string> decoded =
            result.code_page ? DecodeLegacyName(name, *result.code_page) : std::nullopt;
        result.decoded += decoded.has_value();
        Propose(table, decoded ? std::u16string_view(*decoded) : std::u16string_view(name), name,
                prepared_room, proposal);
        EncodeNameInto(name, escaped);
        add_row(name, escaped, std::nullopt, legacy_kinds[i]);
      }
      if (result.decoded == 0) result.code_page = nullptr;
    };
    Status read;
    try {
      read = read_entries(add);
      if (read.ok() && !legacy_names.empty()) add_legacy();
    } catch (const ListingStopped&) {
      result.stopped = true;
    }
    if (read.ok() && !result.stopped) {
      GrowInPlace<PositionIndex::Position> moved_to;
      rows.Sort(facts ? &moved_to : nullptr);
      if (facts) facts->Reorder(moved_to);
    } else {
      // Half a listing would propose renames for a folder we could not read.
      const bool stopped = result.stopped;
      rows.Clear();
      if (facts) facts->Clear();
      result = {};
      result.stopped = stopped;
    }
  }
  result.availability = ComputeAvailability(folder, rows.Count(), has_record);
  return result;
}

}  // namespace

ListingResult ListRenameRows(const std::u16string& folder, const SubstTable& table,
                             bool renames_only, bool has_record, FileSystem& fs,
                             RenameRowStore& rows, WorkProgress* progress,
                             const NameReading& reading, ClashFacts* facts) {
  return ListWith(folder, table, renames_only, has_record, rows, progress, reading, facts,
                  [&](const FileSystem::EntryVisitor& add) { return fs.VisitFolder(folder, add); });
}

void ReadEntries::Add(std::u16string_view name, EntryKind kind) {
  packed_ += static_cast<char16_t>(kind);
  packed_ += static_cast<char16_t>(name.size() >> 16);
  packed_ += static_cast<char16_t>(name.size() & 0xFFFF);
  packed_ += name;
  ++count_;
}

ListingResult ListRenameRows(const std::u16string& folder, const ReadEntries& entries,
                             const SubstTable& table, bool renames_only, bool has_record,
                             RenameRowStore& rows, const NameReading& reading) {
  return ListWith(folder, table, renames_only, has_record, rows, nullptr, reading, nullptr,
                  [&](const auto& add) {
                    entries.ForEach(add);
                    return Status();
                  });
}

}  // namespace glyphwash
