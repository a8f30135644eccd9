#include "renamelist/clash_check.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/name_compare.h"
#include "platform/number_text.h"
#include "platform/path_syntax.h"
#include "util/grow_in_place.h"
#include "util/position_index.h"

namespace glyphwash {

namespace {

// Who holds a name during the play: a row's entry under its old name, a row's
// entry under its new name, or an entry without a row. In the index of names
// a holder is one number, its code.
struct Holder {
  enum class Source : PositionIndex::Position { OldName = 0, NewName = 1, Unlisted = 2 };
  Source source;
  std::size_t index;

  PositionIndex::Position Code() const {
    return static_cast<PositionIndex::Position>(source) +
           3 * static_cast<PositionIndex::Position>(index);
  }
  static Holder Of(PositionIndex::Position code) {
    return {static_cast<Source>(code % 3), code / 3};
  }
};

// Names as the row store compares them, kept for the length of one check.
// Exact names are views of the rows' own text where the rows keep them as
// they are; the others live here.
class Names {
 public:
  explicit Names(NameComparison comparison) : comparison_(comparison) {}

  std::u16string_view OldName(const RenameRowView& row) {
    if (const std::optional<std::u16string_view> name = row.OldNameView()) return *name;
    return kept_.emplace_back(row.OldName());
  }
  std::u16string_view Key(std::u16string_view name) {
    if (comparison_ == NameComparison::Exact) return name;
    return kept_.emplace_back(NameKey(name, comparison_));
  }

 private:
  NameComparison comparison_;
  std::deque<std::u16string> kept_;  // a deque never moves what it holds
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

std::optional<RowClash> CheckNewName(std::u16string_view old_name, std::u16string_view new_name,
                                     const NameRules& rules) {
  if (new_name.empty()) return RowClash{0, ClashKind::EmptyName, {}};
  if (new_name == u"." || new_name == u"..") return RowClash{0, ClashKind::ReservedName, {}};
  if (new_name.starts_with(u'.') && !old_name.starts_with(u'.')) {
    return RowClash{0, ClashKind::BecomesHidden, {}};
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end =
        std::min(new_name.find_first_of(kPathDelimiters, start), new_name.size());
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
      return u"empty name";
    case ClashKind::TakenByEntry:
    case ClashKind::TakenUntilLater:
    case ClashKind::TakenByUnlisted:
      return u"exists: " + clash.holder;
    case ClashKind::TakenByNewName:
      return u"also the new name of: " + clash.holder;
    case ClashKind::ReservedName:
      return u"reserved name";
    case ClashKind::BecomesHidden:
      return u"would be hidden";
    case ClashKind::RefusedCharacter:
      return u"refused by the medium: the character " + CharacterShown(clash.holder);
    case ClashKind::RefusedEnding:
      return clash.holder == u"." ? u"refused by the medium: ends in a dot"
                                  : u"refused by the medium: ends in a space";
    case ClashKind::TooLong:
      return u"too long: " + DecimalText(clash.length) + u" of " + DecimalText(clash.limit) +
             (clash.unit == NameRules::LengthUnit::Bytes ? u" bytes" : u" UTF-16 units");
  }
  return {};
}

std::size_t ClashReport::EmptyCount() const {
  return static_cast<std::size_t>(std::count_if(clashes.begin(), clashes.end(), [](const auto& c) {
    return c.kind == ClashKind::EmptyName;
  }));
}

ClashReport FindClashes(const RenameRowStore& rows, const std::vector<std::u16string>& unlisted,
                        const NameRules& rules) {
  using Source = Holder::Source;
  const std::size_t count = rows.Count();
  Names names(rules.comparison);
  std::deque<Names> slice_names;
  // A large folder's views are a few blocks of fresh memory each.
  GrowInPlace<std::u16string_view> old_names;
  GrowInPlace<std::u16string_view> old_keys;
  GrowInPlace<std::u16string_view> new_keys;  // of the rows renamed in the play
  GrowInPlace<std::u16string_view> unlisted_keys;
  GrowInPlace<std::size_t> old_hashes;
  GrowInPlace<std::size_t> new_hashes;
  // Per row: 0 keeps its name, 1 changes it, 2 changes it to a name the
  // medium or the rules refuse.
  GrowInPlace<std::uint8_t> change;
  for (auto* views : {&old_names, &old_keys, &new_keys}) views->resize(count);
  unlisted_keys.resize(unlisted.size());
  old_hashes.resize(count);
  new_hashes.resize(count);
  change.resize(count);
  const auto name_of = [&](Holder holder) {
    switch (holder.source) {
      case Source::OldName:
        return old_keys[holder.index];
      case Source::NewName:
        return new_keys[holder.index];
      case Source::Unlisted:
        break;
    }
    return unlisted_keys[holder.index];
  };
  const std::hash<std::u16string_view> hash;
  // Who holds which name. The play looks up every name once or twice, at
  // every keystroke in the list; names are not copied into it.
  PositionIndex taken;
  taken.Reserve(unlisted.size() + count);  // each row holds one name at a time
  const auto holds = [&name_of](std::u16string_view key) {
    return
        [&name_of, key](PositionIndex::Position code) { return name_of(Holder::Of(code)) == key; };
  };

  for (std::size_t k = 0; k < unlisted.size(); ++k) {
    unlisted_keys[k] = names.Key(unlisted[k]);
    // The first entry of a name holds it.
    taken.Insert(hash(unlisted_keys[k]), Holder{Source::Unlisted, k}.Code(),
                 holds(unlisted_keys[k]));
  }
  // What each row's names are, apart from the others': most of the check's
  // time in a large folder.
  InSlices(count, rules.comparison, slice_names,
           [&](std::size_t begin, std::size_t end, Names& own) {
             for (std::size_t i = begin; i < end; ++i) {
               const RenameRowView row = rows.At(i);
               old_names[i] = own.OldName(row);
               old_keys[i] = own.Key(old_names[i]);
               old_hashes[i] = hash(old_keys[i]);
               change[i] = old_names[i] != row.value;
               if (!change[i]) continue;
               if (CheckNewName(old_names[i], row.value, rules)) {
                 change[i] = 2;
                 continue;
               }
               new_keys[i] = own.Key(row.value);
               new_hashes[i] = hash(new_keys[i]);
             }
           });
  // A row wins over an entry without a row of the same name.
  for (std::size_t i = 0; i < count; ++i) {
    const PositionIndex::Position entry = taken.Find(old_hashes[i], holds(old_keys[i]));
    if (entry != PositionIndex::kNone) taken.Erase(old_hashes[i], entry);
    taken.Insert(old_hashes[i], Holder{Source::OldName, i}.Code(), holds(old_keys[i]));
  }

  const auto changes = [&](std::size_t j) { return change[j] != 0; };
  ClashReport report;
  for (std::size_t i = 0; i < count; ++i) {
    if (!changes(i)) continue;
    if (change[i] == 2) {
      std::optional<RowClash> wrong = CheckNewName(old_names[i], rows.At(i).value, rules);
      wrong->row = i;
      report.clashes.push_back(std::move(*wrong));
      continue;
    }
    const std::u16string_view new_key = new_keys[i];
    const std::size_t h = new_hashes[i];
    const PositionIndex::Position holder_code = taken.Find(h, holds(new_key));
    const PositionIndex::Position own_code = Holder{Source::OldName, i}.Code();
    const bool own_name = holder_code == own_code;  // a case-only rename, ignoring case
    if (holder_code != PositionIndex::kNone && !own_name) {
      const Holder holder = Holder::Of(holder_code);
      switch (holder.source) {
        case Source::OldName:
          report.clashes.push_back({i,
                                    holder.index > i && changes(holder.index)
                                        ? ClashKind::TakenUntilLater
                                        : ClashKind::TakenByEntry,
                                    std::u16string(old_names[holder.index])});
          break;
        case Source::NewName:
          report.clashes.push_back(
              {i, ClashKind::TakenByNewName, std::u16string(old_names[holder.index])});
          break;
        case Source::Unlisted:
          report.clashes.push_back({i, ClashKind::TakenByUnlisted, unlisted[holder.index]});
          break;
      }
      continue;
    }
    taken.Erase(old_hashes[i], own_code);
    taken.Insert(h, Holder{Source::NewName, i}.Code(), holds(new_key));
  }
  return report;
}

}  // namespace glyphwash
