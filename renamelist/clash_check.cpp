#include "renamelist/clash_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/name_compare.h"
#include "platform/number_text.h"
#include "platform/path_syntax.h"
#include "util/encoded_name.h"
#include "util/grow_in_place.h"
#include "util/position_index.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

// Who holds a name during the play: a row's entry under its old name, a row's
// entry under its new name, or an entry without a row. In the index of names
// a holder is one number, its code: for an old name the row's number, as the
// row store files its rows, so that the play can start from a plain copy of
// the store's index; the new names after every row's, then the entries
// without a row.
struct Holder {
  enum class Source { OldName, NewName, Unlisted };
  Source source;
  std::size_t index;

  PositionIndex::Position Code(std::size_t rows) const {
    const std::size_t first =
        source == Source::OldName ? 0 : (source == Source::NewName ? rows : 2 * rows);
    return static_cast<PositionIndex::Position>(first + index);
  }
  static Holder Of(PositionIndex::Position code, std::size_t rows) {
    if (code < rows) return {Source::OldName, code};
    if (code < 2 * rows) return {Source::NewName, code - rows};
    return {Source::Unlisted, code - 2 * rows};
  }
};

// Names as the row store compares them, kept for the length of one check.
// Exact names are views of the rows' own text where the rows keep them as
// they are; the others live here.
class Names {
 public:
  explicit Names(NameComparison comparison) : comparison_(comparison) {}

  // The old name of `row`, the row at `index`; nullopt where the row keeps it
  // as it is (almost every name), which the row's own name then gives.
  std::optional<std::u16string_view> DecodedName(const RenameRowView& row, std::size_t index) {
    if (row.OldNameView()) return std::nullopt;
    return decoded_.emplace_back(index, kept_.emplace_back(row.OldName())).second;
  }
  std::u16string_view Key(std::u16string_view name) {
    if (comparison_ == NameComparison::Exact) return name;
    return kept_.emplace_back(NameKey(name, comparison_));
  }
  // The rows DecodedName gave a name, by row, ascending.
  const std::vector<std::pair<std::size_t, std::u16string_view>>& Decoded() const {
    return decoded_;
  }

 private:
  NameComparison comparison_;
  std::deque<std::u16string> kept_;  // a deque never moves what it holds
  std::vector<std::pair<std::size_t, std::u16string_view>> decoded_;
};

// Work on each row that needs no other row, shared out in slices of
// `count` among a few threads when there are many rows, each slice with a
// Names of its own (kept in `keep` for the length of the check). Throws what
// a slice threw, once every slice has ended.
constexpr std::size_t kRowsPerSlice = 25000;
constexpr std::size_t kMostSlices = 4;

template <typename Work>
void InSlices(std::size_t count, NameComparison comparison, std::deque<Names>& keep,
              const Work& work) {
  const std::size_t slices = std::clamp<std::size_t>(count / kRowsPerSlice, 1, kMostSlices);
  std::vector<Names*> names;
  for (std::size_t s = 0; s < slices; ++s) names.push_back(&keep.emplace_back(comparison));
  std::vector<std::exception_ptr> failures(slices);
  const auto run = [&](std::size_t s) {
    try {
      work(count * s / slices, count * (s + 1) / slices, *names[s]);
    } catch (...) {
      failures[s] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::exception_ptr not_started;
  try {
    for (std::size_t s = 1; s < slices; ++s) threads.emplace_back(run, s);
  } catch (...) {
    not_started = std::current_exception();
  }
  run(0);
  for (std::thread& thread : threads) thread.join();
  if (not_started) std::rethrow_exception(not_started);
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// The play's hash of a name's key.
std::uint32_t Hash32(std::u16string_view key) {
  return static_cast<std::uint32_t>(std::hash<std::u16string_view>{}(key));
}

}  // namespace

const RowClash* ClashReport::Find(std::size_t row) const {
  const auto found = std::lower_bound(
      clashes.begin(), clashes.end(), row,
      [](const RowClash& clash, std::size_t wanted) { return clash.row < wanted; });
  return found != clashes.end() && found->row == row ? &*found : nullptr;
}

bool IsTaken(ClashKind kind) {
  switch (kind) {
    case ClashKind::TakenByEntry:
    case ClashKind::TakenUntilLater:
    case ClashKind::TakenByNewName:
    case ClashKind::TakenByUnlisted:
      return true;
    default:
      return false;
  }
}

std::size_t ClashReport::TakenCount() const {
  return static_cast<std::size_t>(
      std::count_if(clashes.begin(), clashes.end(), [](const auto& c) { return IsTaken(c.kind); }));
}

namespace {

// What FAT, exFAT, NTFS and Windows itself refuse in a name, besides control
// characters.
constexpr std::u16string_view kWindowsRefused = u"\"*:<>?\\|";

std::size_t Utf8Length(std::u16string_view name) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    if (unit < 0x80) {
      length += 1;
    } else if (unit < 0x800) {
      length += 2;
    } else if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
               name[i + 1] < 0xE000) {
      length += 4;
      ++i;
    } else {
      length += 3;  // a lone surrogate too: the name codec gives it three bytes
    }
  }
  return length;
}

// One part of a new name (between path delimiters), on a medium with `rules`.
std::optional<RowClash> CheckNamePart(std::u16string_view part, const NameRules& rules) {
  if (rules.windows_names) {
    for (const char16_t unit : part) {
      if (unit < 0x20 || kWindowsRefused.find(unit) != std::u16string_view::npos) {
        return RowClash{0, ClashKind::RefusedCharacter, std::u16string(1, unit)};
      }
    }
    if (!part.empty() && (part.back() == u'.' || part.back() == u' ') && part != u"." &&
        part != u"..") {
      return RowClash{0, ClashKind::RefusedEnding, std::u16string(1, part.back())};
    }
  }
  const std::size_t length =
      rules.length_unit == NameRules::LengthUnit::Bytes ? Utf8Length(part) : part.size();
  if (length > rules.max_length) {
    RowClash clash{0, ClashKind::TooLong, {}};
    clash.length = length;
    clash.limit = rules.max_length;
    clash.unit = rules.length_unit;
    return clash;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RowClash> CheckNewName([[maybe_unused]] std::u16string_view old_name,
                                     std::u16string_view new_name, const NameRules& rules) {
  if (new_name.empty()) return RowClash{0, ClashKind::EmptyName, {}};
  if (new_name == u"." || new_name == u"..") return RowClash{0, ClashKind::ReservedName, {}};
#if !defined(_WIN32)
  // Listed by name here, a dotted name is hidden; Windows hides an entry by
  // its attribute alone, and lists such a name like any other.
  if (new_name.starts_with(u'.') && !old_name.starts_with(u'.')) {
    return RowClash{0, ClashKind::BecomesHidden, {}};
  }
#endif
  std::size_t start = 0;
  while (true) {
    // A plain loop: find_first_of searches the set of delimiters for every
    // unit, and a listing checks every new name as it makes the row.
    std::size_t end = start;
    while (end < new_name.size() && !IsPathDelimiter(new_name[end])) ++end;
    if (auto clash = CheckNamePart(new_name.substr(start, end - start), rules)) return clash;
    if (end == new_name.size()) return std::nullopt;
    start = end + 1;
  }
}

std::u16string CharacterShown(std::u16string_view character) {
  if (character.size() == 1 && character[0] < 0x20) {
    std::u16string shown = u"U+";
    AppendHexDigits(character[0], 4, shown, true);
    return shown;
  }
  return u"\"" + std::u16string(character) + u"\"";
}

std::u16string ClashReason(const RowClash& clash) {
  switch (clash.kind) {
    case ClashKind::EmptyName:
      // TRANSLATORS: why a new name cannot be applied; the command line's list prints these
      // reasons too, after a tab.
      return Tr("empty name");
    case ClashKind::TakenByEntry:
    case ClashKind::TakenUntilLater:
    case ClashKind::TakenByUnlisted:
      // TRANSLATORS: %1 is the name of the entry that holds the new name.
      return Filled(Tr("exists: %1"), {clash.holder});
    case ClashKind::TakenByNewName:
      // TRANSLATORS: %1 is the old name of another row with the same new name.
      return Filled(Tr("also the new name of: %1"), {clash.holder});
    case ClashKind::ReservedName:
      return Tr("reserved name");
    case ClashKind::BecomesHidden:
      // TRANSLATORS: the new name begins with ".".
      return Tr("would be hidden");
    case ClashKind::RefusedCharacter:
      // TRANSLATORS: %1 is the character, in quotes, or its code (U+0009).
      return Filled(Tr("refused by the medium: the character %1"), {CharacterShown(clash.holder)});
    case ClashKind::RefusedEnding:
      return clash.holder == u"." ? Tr("refused by the medium: ends in a dot")
                                  : Tr("refused by the medium: ends in a space");
    case ClashKind::TooLong:
      return Filled(
          clash.unit == NameRules::LengthUnit::Bytes
              // TRANSLATORS: the new name's length %1 of at most %2 (the plural form follows %2).
              ? TrN("too long: %1 of %2 bytes", "too long: %1 of %2 bytes", clash.limit)
              : TrN("too long: %1 of %2 UTF-16 units", "too long: %1 of %2 UTF-16 units",
                    clash.limit),
          {DecimalText(clash.length), DecimalText(clash.limit)});
  }
  return {};
}

std::size_t ClashReport::EmptyCount() const {
  return static_cast<std::size_t>(std::count_if(clashes.begin(), clashes.end(), [](const auto& c) {
    return c.kind == ClashKind::EmptyName;
  }));
}

namespace {

// Whether media with Windows' rules refuse the character: a control
// character, or one of kWindowsRefused. A table, for the listing asks it of
// every unit of every new name.
bool RefusedByWindows(char16_t unit) {
  static constexpr auto kRefused = [] {
    std::array<bool, 0x80> refused{};
    for (std::size_t c = 0; c < 0x20; ++c) refused[c] = true;
    for (const char16_t c : kWindowsRefused) refused[c] = true;
    return refused;
  }();
  return unit < 0x80 && kRefused[unit];
}

// Whether CheckNewName finds the new name of a row with these facts wrong
// under `rules`, where the facts can tell (no kReadTheName).
bool WrongByFacts(const ClashFacts::Row& row, const NameRules& rules) {
  if ((row.traits & ClashFacts::kWrongAnywhere) != 0) return true;
  if (rules.windows_names && (row.traits & ClashFacts::kRefusedByWindows) != 0) return true;
  return (rules.length_unit == NameRules::LengthUnit::Bytes ? row.utf8_length : row.utf16_length) >
         rules.max_length;
}

}  // namespace

void ClashFacts::Add(std::u16string_view name, std::optional<std::size_t> name_hash,
                     std::u16string_view value) {
  if (!usable_) return;
  // A name kept escaped is decoded by the check itself.
  if (!name_hash || !DecodesAsItIs(name)) {
    usable_ = false;
    rows_ = {};
    return;
  }
  Row row;
  row.old_hash = static_cast<std::uint32_t>(*name_hash);
  if (name != value) {
    row.traits = kRenames;
    row.new_hash = Hash32(value);
    // As CheckNewName judges a name of one part.
    if (value.empty() || value == u"." || value == u".." ||
        (value.starts_with(u'.') && !name.starts_with(u'.'))) {
      row.traits |= kWrongAnywhere;
    }
    bool refused = !value.empty() && (value.back() == u'.' || value.back() == u' ');
    bool path = false;
    for (const char16_t unit : value) {
      refused |= RefusedByWindows(unit);
      path |= IsPathDelimiter(unit);
    }
    const std::size_t utf8_length = Utf8Length(value);
    if (refused) row.traits |= kRefusedByWindows;
    if (path || utf8_length > UINT16_MAX) row.traits |= kReadTheName;
    row.utf8_length = static_cast<std::uint16_t>(std::min<std::size_t>(utf8_length, UINT16_MAX));
    row.utf16_length = static_cast<std::uint16_t>(std::min<std::size_t>(value.size(), UINT16_MAX));
  }
  rows_.push_back(row);
}

void ClashFacts::Reorder(const GrowInPlace<PositionIndex::Position>& moved_to) {
  if (!usable_) return;
  if (moved_to.size() != rows_.size()) {
    usable_ = false;
    rows_ = {};
    return;
  }
  GrowInPlace<Row> sorted;
  sorted.resize(rows_.size());
  for (std::size_t from = 0; from < rows_.size(); ++from) sorted[moved_to[from]] = rows_[from];
  rows_ = std::move(sorted);
}

void ClashFacts::Clear() {
  rows_.clear();
  usable_ = true;
}

bool ClashFacts::Fit(const RenameRowStore& rows, const NameRules& rules) const {
  return usable_ && rules.comparison == NameComparison::Exact &&
         rows.Comparison() == NameComparison::Exact && rows.Count() == rows_.size();
}

ClashReport FindClashes(const RenameRowStore& rows, const std::vector<std::u16string>& unlisted,
                        const NameRules& rules, const ClashFacts* prepared) {
  using Source = Holder::Source;
  const std::size_t count = rows.Count();
  // Where names compare as they are, a name is its own key: the play reads
  // the rows' names and new names through the rows.
  const bool exact = rules.comparison == NameComparison::Exact;
  Names names(rules.comparison);
  std::deque<Names> slice_names;
  // What the play needs of a row, in a few bytes: every byte a row takes
  // here is fresh memory, and beside the window's thread, which lays out and
  // paints the list meanwhile, its first touch costs more than the work.
  struct Facts {
    std::uint32_t old_hash;  // the index keeps 32 bits of a hash
    std::uint32_t new_hash;  // where `change` is 1
    // 0 keeps its name, 1 changes it, 2 changes it to a name the medium or
    // the rules refuse.
    std::uint8_t change;
  };
  // Made ahead, or else worked out here.
  const ClashFacts::Row* const made =
      prepared && prepared->Fit(rows, rules) ? prepared->data() : nullptr;
  GrowInPlace<Facts> facts;
  if (!made) facts.resize(count);
  const auto old_hash = [&](std::size_t i) { return made ? made[i].old_hash : facts[i].old_hash; };
  const auto new_hash = [&](std::size_t i) { return made ? made[i].new_hash : facts[i].new_hash; };
  const auto changes = [&](std::size_t i) {
    return made ? (made[i].traits & ClashFacts::kRenames) != 0 : facts[i].change != 0;
  };
  GrowInPlace<std::u16string_view> old_keys;  // where names are not exact
  GrowInPlace<std::u16string_view> new_keys;  // of the rows renamed in the play
  if (!exact) {
    old_keys.resize(count);
    new_keys.resize(count);
  }
  GrowInPlace<std::u16string_view> unlisted_keys;
  unlisted_keys.resize(unlisted.size());
  // Where any row's old name is not its name as stored, every row's old
  // name, set once the slices end; else empty, and the rows' names serve.
  GrowInPlace<std::u16string_view> old_names;
  const auto old_name = [&](std::size_t i) {
    return old_names.empty() ? rows.At(i).name : old_names[i];
  };
  const auto old_key = [&](std::size_t i) { return exact ? old_name(i) : old_keys[i]; };
  const auto new_key = [&](std::size_t i) { return exact ? rows.At(i).value : new_keys[i]; };
  // Whether the row, which changes its name, may change it to a wrong one:
  // CheckNewName, asked then, has the last word.
  const auto may_be_wrong = [&](std::size_t i) {
    if (!made) return facts[i].change == 2;
    return (made[i].traits & ClashFacts::kReadTheName) != 0 || WrongByFacts(made[i], rules);
  };
  const auto name_of = [&](Holder holder) {
    switch (holder.source) {
      case Source::OldName:
        return old_key(holder.index);
      case Source::NewName:
        return new_key(holder.index);
      case Source::Unlisted:
        break;
    }
    return unlisted_keys[holder.index];
  };
  // Who holds which name. The play looks up every name once or twice, at
  // every keystroke in the list; names are not copied into it.
  PositionIndex taken;
  const auto holds = [&name_of, count](std::u16string_view key) {
    return [&name_of, count, key](PositionIndex::Position code) {
      return name_of(Holder::Of(code, count)) == key;
    };
  };
  // What each row's names are, apart from the others': most of the check's
  // time in a large folder, unless the facts came made.
  if (!made) {
    InSlices(count, rules.comparison, slice_names,
             [&](std::size_t begin, std::size_t end, Names& own) {
               for (std::size_t i = begin; i < end; ++i) {
                 const RenameRowView row = rows.At(i);
                 Facts& row_facts = facts[i];
                 const std::optional<std::u16string_view> decoded_name = own.DecodedName(row, i);
                 const std::u16string_view name = decoded_name.value_or(row.name);
                 const std::u16string_view key = own.Key(name);
                 if (!exact) old_keys[i] = key;
                 row_facts.old_hash = Hash32(key);
                 if (name == row.value) continue;
                 if (CheckNewName(name, row.value, rules)) {
                   row_facts.change = 2;
                   continue;
                 }
                 row_facts.change = 1;
                 const std::u16string_view renamed = own.Key(row.value);
                 if (!exact) new_keys[i] = renamed;
                 row_facts.new_hash = Hash32(renamed);
               }
             });
  }
  const bool as_stored = std::all_of(slice_names.begin(), slice_names.end(),
                                     [](const Names& slice) { return slice.Decoded().empty(); });
  if (!as_stored) {
    old_names.resize(count);
    for (std::size_t i = 0; i < count; ++i) old_names[i] = rows.At(i).name;
    for (const Names& slice : slice_names) {
      for (const auto& [row, name] : slice.Decoded()) old_names[row] = name;
    }
  }
  for (std::size_t k = 0; k < unlisted.size(); ++k) unlisted_keys[k] = names.Key(unlisted[k]);
  // A row wins over an entry without a row of the same name, and the first
  // entry of a name holds it.
  const auto file_unlisted = [&] {
    for (std::size_t k = 0; k < unlisted.size(); ++k) {
      taken.Insert(Hash32(unlisted_keys[k]), Holder{Source::Unlisted, k}.Code(count),
                   holds(unlisted_keys[k]));
    }
  };
  if (exact && as_stored && rows.Comparison() == NameComparison::Exact) {
    // The store has filed every row's old name already, by the same hash
    // and as the same code: its copy costs a pass over the slots, where
    // filing each name again costs a cache miss a row.
    taken = rows.NameIndex();
    taken.Reserve(unlisted.size() + count);  // each row holds one name at a time
    file_unlisted();
  } else {
    taken.Reserve(unlisted.size() + count);
    file_unlisted();
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t h = old_hash(i);
      const PositionIndex::Position entry = taken.Find(h, holds(old_key(i)));
      if (entry != PositionIndex::kNone) taken.Erase(h, entry);
      taken.Insert(h, Holder{Source::OldName, i}.Code(count), holds(old_key(i)));
    }
  }

  ClashReport report;
  // In a large folder each of the play's lookups is a cache miss: the slots
  // of a row a little further down are fetched while this one plays.
  constexpr std::size_t kFetchAhead = 16;
  for (std::size_t i = 0; i < count; ++i) {
    if (const std::size_t next = i + kFetchAhead; next < count && changes(next)) {
      taken.Prefetch(new_hash(next));
      taken.Prefetch(old_hash(next));
    }
    if (!changes(i)) continue;
    if (may_be_wrong(i)) {
      if (std::optional<RowClash> wrong = CheckNewName(old_name(i), rows.At(i).value, rules)) {
        wrong->row = i;
        report.clashes.push_back(std::move(*wrong));
        continue;
      }
    }
    const std::u16string_view renamed = new_key(i);
    const std::uint32_t h = new_hash(i);
    const PositionIndex::Position holder_code = taken.Find(h, holds(renamed));
    const PositionIndex::Position own_code = Holder{Source::OldName, i}.Code(count);
    const bool own_name = holder_code == own_code;  // a case-only rename, ignoring case
    if (holder_code != PositionIndex::kNone && !own_name) {
      const Holder holder = Holder::Of(holder_code, count);
      switch (holder.source) {
        case Source::OldName:
          report.clashes.push_back({i,
                                    holder.index > i && changes(holder.index)
                                        ? ClashKind::TakenUntilLater
                                        : ClashKind::TakenByEntry,
                                    std::u16string(old_name(holder.index))});
          break;
        case Source::NewName:
          report.clashes.push_back(
              {i, ClashKind::TakenByNewName, std::u16string(old_name(holder.index))});
          break;
        case Source::Unlisted:
          report.clashes.push_back({i, ClashKind::TakenByUnlisted, unlisted[holder.index]});
          break;
      }
      continue;
    }
    taken.Erase(old_hash(i), own_code);
    taken.Insert(h, Holder{Source::NewName, i}.Code(count), holds(renamed));
  }
  return report;
}

}  // namespace glyphwash
