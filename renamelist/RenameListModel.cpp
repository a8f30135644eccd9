#include "renamelist/RenameListModel.h"

#include <optional>
#include <utility>

#include "platform/number_text.h"
#include "renamelist/outside_ascii.h"
#include "util/QtTranslation.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

// A page's short name ("CP1252", ASCII) as a text to fill in.
std::u16string ShortNameText(const CodePage& page) {
  const std::string_view name = page.short_name;
  return std::u16string(name.begin(), name.end());
}

}  // namespace

RenameListModel::RenameListModel(NameComparison comparison, QObject* parent)
    : QAbstractTableModel(parent), rows_(comparison) {}

void RenameListModel::Rebuild(const std::function<void(RenameRowStore&)>& change) {
  beginResetModel();
  struct EndReset {
    RenameListModel* model;
    ~EndReset() { model->endResetModel(); }
  } end_reset{this};
  change(rows_);
  RecountReadNames();
  RecountOutsideAscii();
  CheckClashes();
}

void RenameListModel::TakeListing(RenameRowStore& rows, std::vector<std::u16string> unlisted,
                                  const NameRules& rules, std::optional<ClashReport> clashes,
                                  const CodePage* code_page, std::size_t decoded) {
  beginResetModel();
  std::swap(rows_, rows);
  held_ = false;  // no check reads rows that were never handed to it
  unlisted_ = std::move(unlisted);
  rules_ = rules;
  check_clashes_ = clashes.has_value();
  clashes_ = clashes ? std::move(*clashes) : ClashReport{};
  code_page_ = code_page;
  reads_any_name_ = code_page && decoded > 0;
  endResetModel();
  RecountOutsideAscii();
  emit ClashesChanged();
}

// Ends the hold under which setData and RemoveRow refuse changes, and turns checking on. Rows and
// unlisted names stay untouched, so the report must have been made for them.
void RenameListModel::SetClashes(ClashReport clashes, const NameRules& rules) {
  held_ = false;
  rules_ = rules;
  check_clashes_ = true;
  clashes_ = std::move(clashes);
  emit ClashesChanged();
}

int RenameListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // An empty store still shows one blank row: 0 entries give 1, 3 entries give 3. Code that needs
  // a real entry must ask HasRow or the store, not this count.
  return rows_.Count() == 0 ? 1 : static_cast<int>(rows_.Count());
}

int RenameListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

bool RenameListModel::HasRow(const QModelIndex& index) const {
  // False for the blank row of an empty list: its index is valid with row 0, but 0 < 0 fails. That
  // keeps it without data and not editable.
  return index.isValid() && static_cast<std::size_t>(index.row()) < rows_.Count();
}

QVariant RenameListModel::data(const QModelIndex& index, int role) const {
  if (!HasRow(index)) return {};
  if (role == Qt::ToolTipRole && index.column() == NewNameColumn) {
    const RowClash* clash = clashes_.Find(static_cast<std::size_t>(index.row()));
    std::u16string text = clash ? ClashText(*clash) : std::u16string();
    const RenameRowView row = rows_.At(static_cast<std::size_t>(index.row()));
    if (mark_outside_ascii_) {
      if (const std::u16string outside = FirstOutsideAscii(row.value); !outside.empty()) {
        text += (text.empty() ? u"" : u"\n") + OutsideAsciiReason(outside);
      }
    }
    const std::u16string old_name = row.OldName();
    if (IsLegacyName(old_name)) {
      text += (text.empty() ? u"" : u"\n") + ReadingText(old_name, code_page_);
    }
    return text.empty() ? QVariant() : QVariant(QString::fromStdU16String(text));
  }
  // The row's state for a screen reader, which sees none of its colours.
  if (role == Qt::AccessibleDescriptionRole) {
    if (const RowClash* clash = clashes_.Find(static_cast<std::size_t>(index.row()))) {
      // TRANSLATORS: a row's state for screen readers: %1 is the reason ("exists: cafe.txt").
      return QString::fromStdU16String(Filled(Tr("cannot be renamed: %1"), {ClashReason(*clash)}));
    }
    // TRANSLATORS: a row's state for screen readers: the entry gets a new name, or keeps its own.
    return rows_.At(static_cast<std::size_t>(index.row())).IsRename() ? QTr("changes")
                                                                      // TRANSLATORS: see "changes".
                                                                      : QTr("unchanged");
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const RenameRowView row = rows_.At(static_cast<std::size_t>(index.row()));
  if (index.column() == OldNameColumn) return QString::fromStdU16String(row.OldName());
  return QStringView(row.value).toString();
}

QVariant RenameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // TRANSLATORS: the list's column titles.
  // TRANSLATORS: the list's column titles: the entry's name now ("Old filename"), the one Apply
  // gives it.
  return section == OldNameColumn ? QTr("Old filename") : QTr("New filename");
}

Qt::ItemFlags RenameListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == NewNameColumn && HasRow(index)) flags |= Qt::ItemIsEditable;
  return flags;
}

bool RenameListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (held_ || role != Qt::EditRole || index.column() != NewNameColumn || !HasRow(index)) {
    return false;
  }
  rows_.SetValue(static_cast<std::size_t>(index.row()), value.toString().toStdU16String());
  // The old-name cell shows whether the row changes, so it is redrawn too.
  // The range is two cells wide on purpose: a change of the edited cell alone
  // would make the view reload the open editor and move its cursor.
  emit dataChanged(this->index(index.row(), OldNameColumn), index);
  RecountOutsideAscii();
  CheckClashes();
  return true;
}

void RenameListModel::RemoveRow(int row) {
  if (held_ || row < 0 || static_cast<std::size_t>(row) >= rows_.Count()) return;
  // The entry stays in the folder, holding its name.
  unlisted_.push_back(rows_.At(static_cast<std::size_t>(row)).OldName());
  if (rows_.Count() == 1) {
    rows_.Remove(0);
    emit dataChanged(index(0, OldNameColumn), index(0, NewNameColumn));
  } else {
    beginRemoveRows({}, row, row);
    rows_.Remove(static_cast<std::size_t>(row));
    endRemoveRows();
  }
  RecountReadNames();
  RecountOutsideAscii();
  CheckClashes();
}

void RenameListModel::SetClashCheck(bool on) {
  if (on == check_clashes_) return;
  check_clashes_ = on;
  CheckClashes();
}

void RenameListModel::SetUnlisted(std::vector<std::u16string> names) {
  unlisted_ = std::move(names);
  CheckClashes();
}

void RenameListModel::SetNameRules(const NameRules& rules) {
  if (rules == rules_) return;
  rules_ = rules;
  CheckClashes();
}

// With checking on, this emits every time, even if the result is the same. With checking off, it
// emits once to clear an old report and then stays silent.
void RenameListModel::CheckClashes() {
  if (check_clashes_) {
    clashes_ = FindClashes(rows_, unlisted_, rules_);
  } else if (clashes_.clashes.empty()) {
    return;  // nothing was reported, nothing to take back
  } else {
    clashes_ = {};
  }
  emit ClashesChanged();
}

void RenameListModel::RecountReadNames() {
  // Only a listing says a page read names; after a rename or a removal the
  // rows may hold none of them any more.
  if (!reads_any_name_) return;
  bool reads = false;
  std::u16string old_name;
  for (std::size_t row = 0; row < rows_.Count() && !reads; ++row) {
    rows_.At(row).OldNameInto(old_name);
    reads = IsLegacyName(old_name) && DecodeLegacyName(old_name, *code_page_);
  }
  if (reads) return;
  reads_any_name_ = false;
  emit ReadNamesChanged();
}

void RenameListModel::SetOutsideAsciiMark(bool on) {
  if (on == mark_outside_ascii_) return;
  mark_outside_ascii_ = on;
  RecountOutsideAscii();
}

void RenameListModel::RecountOutsideAscii() {
  std::size_t count = 0;
  if (mark_outside_ascii_) {
    for (std::size_t row = 0; row < rows_.Count(); ++row) {
      if (!FirstOutsideAscii(rows_.At(row).value).empty()) ++count;
    }
  }
  if (count == outside_ascii_rows_) return;
  outside_ascii_rows_ = count;
  emit OutsideAsciiChanged();
}

std::u16string OutsideAsciiNote(std::size_t rows) {
  if (rows == 0) return {};
  return Filled(
      // TRANSLATORS: the note of the bottom bar, in a narrow place: keep it short.
      TrN("%1 name keeps letters outside ASCII", "%1 names keep letters outside ASCII", rows),
      {DecimalText(rows)});
}

std::u16string ReadingNote(const CodePage* page, bool read_any) {
  if (!page || !read_any) return {};
  // TRANSLATORS: the note of the bottom bar: %1 is the code page (CP1252). Keep it short.
  return Filled(Tr("Names read as %1"), {ShortNameText(*page)});
}

std::u16string ReadingText(std::u16string_view old_name, const CodePage* page) {
  if (!page)
    // TRANSLATORS: tooltips of a new name whose old name is not UTF-8.
    return Tr("Old name is not UTF-8, and no code page reads it; its bytes are kept as they are");
  if (DecodeLegacyName(old_name, *page))
    // TRANSLATORS: %1 is the code page as the encoding menu names it ("Western (CP1252)").
    return Filled(Tr("Old name read as %1"), {Tr(page->label)});
  // TRANSLATORS: %1 is the code page's short name (CP1252).
  return Filled(Tr("Old name is not valid %1; its bytes are kept as they are"),
                {ShortNameText(*page)});
}

std::u16string ClashText(const RowClash& clash) {
  const std::u16string quoted = u"\"" + clash.holder + u"\"";
  switch (clash.kind) {
    case ClashKind::EmptyName:
      // TRANSLATORS: tooltips of a new name that cannot be applied; %1 is a name in quotes.
      return Tr("The new name is empty");
    case ClashKind::TakenByEntry:
      // TRANSLATORS: a new name's tooltip: why it cannot be applied; %1 is a name in quotes.
      return Filled(Tr("This name is already taken by %1"), {quoted});
    case ClashKind::TakenUntilLater:
      // TRANSLATORS: a new name's tooltip: why it cannot be applied; %1 is a name in quotes.
      return Filled(Tr("This name is still taken by %1, which is renamed only further down"),
                    {quoted});
    case ClashKind::TakenByNewName:
      // TRANSLATORS: a new name's tooltip: why it cannot be applied; %1 is a name in quotes.
      return Filled(Tr("This name is already taken by the new name of %1"), {quoted});
    case ClashKind::TakenByUnlisted:
      // TRANSLATORS: a new name's tooltip: why it cannot be applied; %1 is a name in quotes.
      return Filled(Tr("This name is already taken by %1, which the list does not show"), {quoted});
    case ClashKind::ReservedName:
      // TRANSLATORS: a new name's tooltip: why it cannot be applied.
      return Tr("\".\" and \"..\" cannot name a file or folder");
    case ClashKind::BecomesHidden:
      // TRANSLATORS: a new name's tooltip: why it cannot be applied.
      return Tr("A name that begins with \".\" is hidden: the entry would vanish from the list");
    case ClashKind::RefusedCharacter:
      // TRANSLATORS: %1 is a character in quotes, or its code (U+0009).
      return Filled(Tr("This folder's medium does not take the character %1 in a name"),
                    {CharacterShown(clash.holder)});
    case ClashKind::RefusedEnding:
      return clash.holder == u"."
                 // TRANSLATORS: a new name's tooltip: why it cannot be applied.
                 ? Tr("This folder's medium does not take a name that ends in a dot")
                 // TRANSLATORS: a new name's tooltip: why it cannot be applied.
                 : Tr("This folder's medium does not take a name that ends in a space");
    case ClashKind::TooLong:
      return Filled(clash.unit == NameRules::LengthUnit::Bytes
                        // TRANSLATORS: %1 is the name's length, %2 the most the medium takes (the
                        // plural form follows %2).
                        ? TrN("This name is too long for the folder's medium: %1 of at most %2 "
                              "bytes",
                              "This name is too long for the folder's medium: %1 of at most %2 "
                              "bytes",
                              clash.limit)
                        : TrN("This name is too long for the folder's medium: %1 of at most %2 "
                              "characters",
                              "This name is too long for the folder's medium: %1 of at most %2 "
                              "characters",
                              clash.limit),
                    {DecimalText(clash.length), DecimalText(clash.limit)});
  }
  return {};
}

std::u16string ClashNote(const ClashReport& report) {
  const std::size_t empty = report.EmptyCount();
  const std::size_t taken = report.TakenCount();
  const std::size_t refused = report.clashes.size() - empty - taken;
  std::vector<std::u16string> parts;
  if (taken > 0) {
    // TRANSLATORS: clauses of the bottom bar's note, in a narrow place: keep them short. They are
    // joined by ", " ("2 names clash, 1 is empty"); the short forms ("is empty") follow another
    // clause.
    parts.push_back(Filled(TrN("%1 name clashes", "%1 names clash", taken), {DecimalText(taken)}));
  }
  const bool first = parts.empty();
  if (empty > 0) {
    // TRANSLATORS: a clause of the bottom bar's note, joined to others by ", " (see "%1 name
    // clashes"): keep it short.
    parts.push_back(Filled(first ? TrN("%1 new name is empty", "%1 new names are empty", empty)
                                 // TRANSLATORS: a clause of the bottom bar's note, joined to others
                                 // by ", " (see "%1 name clashes"): keep it short.
                                 : TrN("%1 is empty", "%1 are empty", empty),
                           {DecimalText(empty)}));
  }
  if (refused > 0) {
    // One kind alone is named; the tooltips tell each row's reason.
    std::optional<ClashKind> only;
    bool mixed = false;
    for (const RowClash& clash : report.clashes) {
      if (IsTaken(clash.kind) || clash.kind == ClashKind::EmptyName) continue;
      mixed = mixed || (only && *only != clash.kind);
      only = clash.kind;
    }
    std::u16string what =
        // TRANSLATORS: a clause of the bottom bar's note, joined to others by ", " (see "%1 name
        // clashes"): keep it short.
        TrN("%1 new name cannot be used here", "%1 new names cannot be used here", refused);
    if (!parts.empty()) {
      // TRANSLATORS: a clause of the bottom bar's note, joined to others by ", " (see "%1 name
      // clashes"): keep it short.
      what = TrN("%1 cannot be used here", "%1 cannot be used here", refused);
    } else if (!mixed) {
      switch (*only) {
        case ClashKind::ReservedName:
          // TRANSLATORS: a clause of the bottom bar's note, joined to others by ", " (see "%1 name
          // clashes"): keep it short.
          what = TrN("%1 new name is \".\" or \"..\"", "%1 new names are \".\" or \"..\"", refused);
          break;
        case ClashKind::BecomesHidden:
          // TRANSLATORS: a clause of the bottom bar's note, joined to others by ", " (see "%1 name
          // clashes"): keep it short.
          what = TrN("%1 new name would hide its entry", "%1 new names would hide their entries",
                     refused);
          break;
        case ClashKind::RefusedCharacter:
          // TRANSLATORS: a clause of the bottom bar's note, joined to others by ", " (see "%1 name
          // clashes"): keep it short.
          what = TrN("%1 new name has a character this medium refuses",
                     "%1 new names have characters this medium refuses", refused);
          break;
        case ClashKind::RefusedEnding:
          // TRANSLATORS: a clause of the bottom bar's note, joined to others by ", " (see "%1 name
          // clashes"): keep it short.
          what = TrN("%1 new name ends in a dot or space", "%1 new names end in a dot or space",
                     refused);
          break;
        case ClashKind::TooLong:
          // TRANSLATORS: a clause of the bottom bar's note, joined to others by ", " (see "%1 name
          // clashes"): keep it short.
          what = TrN("%1 new name is too long here", "%1 new names are too long here", refused);
          break;
        default:
          break;
      }
    }
    parts.push_back(Filled(what, {DecimalText(refused)}));
  }
  std::u16string note;
  for (const std::u16string& part : parts) note += (note.empty() ? u"" : u", ") + part;
  return note;
}

}  // namespace glyphwash
