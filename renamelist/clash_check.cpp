#include "renamelist/clash_check.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string_view>

#include "util/encoded_name.h"
#include "util/name_compare.h"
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
// Exact names are views of the names themselves where decoding changes
// nothing; the others live here.
class Names {
 public:
  explicit Names(NameComparison comparison) : comparison_(comparison) {}

  std::u16string_view Decoded(std::u16string_view encoded) {
    if (encoded.find_first_of(u":\\") == std::u16string_view::npos) return encoded;
    return kept_.emplace_back(DecodeName(encoded));
  }
  std::u16string_view Key(std::u16string_view name) {
    if (comparison_ == NameComparison::Exact) return name;
    return kept_.emplace_back(NameKey(name, comparison_));
  }

 private:
  NameComparison comparison_;
  std::deque<std::u16string> kept_;  // a deque never moves what it holds
};

}  // namespace

const RowClash* ClashReport::Find(std::size_t row) const {
  const auto found = std::lower_bound(
      clashes.begin(), clashes.end(), row,
      [](const RowClash& clash, std::size_t wanted) { return clash.row < wanted; });
  return found != clashes.end() && found->row == row ? &*found : nullptr;
}

std::size_t ClashReport::EmptyCount() const {
  return static_cast<std::size_t>(std::count_if(clashes.begin(), clashes.end(), [](const auto& c) {
    return c.kind == ClashKind::EmptyName;
  }));
}

ClashReport FindClashes(const RenameRowStore& rows, const std::vector<std::u16string>& unlisted) {
  using Source = Holder::Source;
  const std::size_t count = rows.Count();
  Names names(rows.Comparison());
  std::vector<std::u16string_view> old_names(count);
  std::vector<std::u16string_view> old_keys(count);
  std::vector<std::u16string_view> new_keys(count);  // of the rows renamed in the play
  std::vector<std::u16string_view> unlisted_keys(unlisted.size());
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
  std::vector<std::size_t> old_hashes(count);

  for (std::size_t k = 0; k < unlisted.size(); ++k) {
    unlisted_keys[k] = names.Key(unlisted[k]);
    // The first entry of a name holds it.
    taken.Insert(hash(unlisted_keys[k]), Holder{Source::Unlisted, k}.Code(),
                 holds(unlisted_keys[k]));
  }
  // A row wins over an entry without a row of the same name.
  for (std::size_t i = 0; i < count; ++i) {
    old_names[i] = names.Decoded(rows.At(i).name);
    old_keys[i] = names.Key(old_names[i]);
    old_hashes[i] = hash(old_keys[i]);
    const PositionIndex::Position entry = taken.Find(old_hashes[i], holds(old_keys[i]));
    if (entry != PositionIndex::kNone) taken.Erase(old_hashes[i], entry);
    taken.Insert(old_hashes[i], Holder{Source::OldName, i}.Code(), holds(old_keys[i]));
  }

  const auto changes = [&](std::size_t j) { return old_names[j] != rows.At(j).value; };
  ClashReport report;
  for (std::size_t i = 0; i < count; ++i) {
    if (!changes(i)) continue;
    const std::u16string_view new_name = rows.At(i).value;
    if (new_name.empty()) {
      report.clashes.push_back({i, ClashKind::EmptyName, {}});
      continue;
    }
    const std::u16string_view new_key = names.Key(new_name);
    const std::size_t h = hash(new_key);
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
    new_keys[i] = new_key;
    taken.Erase(old_hashes[i], own_code);
    taken.Insert(h, Holder{Source::NewName, i}.Code(), holds(new_key));
  }
  return report;
}

}  // namespace glyphwash
