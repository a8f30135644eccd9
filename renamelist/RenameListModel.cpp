#include "renamelist/RenameListModel.h"

#include <optional>
#include <utility>

#include "platform/number_text.h"
#include "renamelist/outside_ascii.h"
#include "util/encoded_name.h"

namespace glyphwash {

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

void RenameListModel::SetClashes(ClashReport clashes, const NameRules& rules) {
  held_ = false;
  rules_ = rules;
  check_clashes_ = true;
  clashes_ = std::move(clashes);
  emit ClashesChanged();
}

int RenameListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return rows_.Count() == 0 ? 1 : static_cast<int>(rows_.Count());
}

int RenameListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

bool RenameListModel::HasRow(const QModelIndex& index) const {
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
      return QString::fromStdU16String(u"cannot be renamed: " + ClashReason(*clash));
    }
    return rows_.At(static_cast<std::size_t>(index.row())).IsRename() ? QStringLiteral("changes")
                                                                      : QStringLiteral("unchanged");
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const RenameRowView row = rows_.At(static_cast<std::size_t>(index.row()));
  if (index.column() == OldNameColumn) return QString::fromStdU16String(row.OldName());
  return QStringView(row.value).toString();
}

QVariant RenameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == OldNameColumn ? QStringLiteral("Old filename") : QStringLiteral("New filename");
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
  return DecimalText(rows) +
         (rows == 1 ? u" name keeps letters outside ASCII" : u" names keep letters outside ASCII");
}

std::u16string ReadingNote(const CodePage* page, bool read_any) {
  if (!page || !read_any) return {};
  const std::string_view name = page->short_name;
  return u"Names read as " + std::u16string(name.begin(), name.end());
}

std::u16string ReadingText(std::u16string_view old_name, const CodePage* page) {
  if (!page)
    return u"Old name is not UTF-8, and no code page reads it; its bytes are kept as they are";
  if (DecodeLegacyName(old_name, *page)) return u"Old name read as " + std::u16string(page->label);
  const std::string_view name = page->short_name;
  return u"Old name is not valid " + std::u16string(name.begin(), name.end()) +
         u"; its bytes are kept as they are";
}

std::u16string ClashText(const RowClash& clash) {
  const std::u16string quoted = u"\"" + clash.holder + u"\"";
  switch (clash.kind) {
    case ClashKind::EmptyName:
      return u"The new name is empty";
    case ClashKind::TakenByEntry:
      return u"This name is already taken by " + quoted;
    case ClashKind::TakenUntilLater:
      return u"This name is still taken by " + quoted + u", which is renamed only further down";
    case ClashKind::TakenByNewName:
      return u"This name is already taken by the new name of " + quoted;
    case ClashKind::TakenByUnlisted:
      return u"This name is already taken by " + quoted + u", which the list does not show";
    case ClashKind::ReservedName:
      return u"\".\" and \"..\" cannot name a file or folder";
    case ClashKind::BecomesHidden:
      return u"A name that begins with \".\" is hidden: the entry would vanish from the list";
    case ClashKind::RefusedCharacter:
      return u"This folder's medium does not take the character " + CharacterShown(clash.holder) +
             u" in a name";
    case ClashKind::RefusedEnding:
      return clash.holder == u"."
                 ? std::u16string(u"This folder's medium does not take a name that ends in a dot")
                 : std::u16string(
                       u"This folder's medium does not take a name that ends in a space");
    case ClashKind::TooLong:
      return u"This name is too long for the folder's medium: " + DecimalText(clash.length) +
             u" of at most " + DecimalText(clash.limit) +
             (clash.unit == NameRules::LengthUnit::Bytes ? u" bytes" : u" characters");
  }
  return {};
}

std::u16string ClashNote(const ClashReport& report) {
  const std::size_t empty = report.EmptyCount();
  const std::size_t taken = report.TakenCount();
  const std::size_t refused = report.clashes.size() - empty - taken;
  std::vector<std::u16string> parts;
  if (taken > 0)
    parts.push_back(DecimalText(taken) + (taken == 1 ? u" name clashes" : u" names clash"));
  const bool first = parts.empty();
  if (empty > 0) {
    parts.push_back(DecimalText(empty) +
                    (first ? (empty == 1 ? u" new name is empty" : u" new names are empty")
                           : (empty == 1 ? u" is empty" : u" are empty")));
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
    const bool one = refused == 1;
    std::u16string_view what =
        one ? u" new name cannot be used here" : u" new names cannot be used here";
    if (!parts.empty()) {
      what = u" cannot be used here";
    } else if (!mixed) {
      switch (*only) {
        case ClashKind::ReservedName:
          what = one ? u" new name is \".\" or \"..\"" : u" new names are \".\" or \"..\"";
          break;
        case ClashKind::BecomesHidden:
          what = one ? u" new name would hide its entry" : u" new names would hide their entries";
          break;
        case ClashKind::RefusedCharacter:
          what = one ? u" new name has a character this medium refuses"
                     : u" new names have characters this medium refuses";
          break;
        case ClashKind::RefusedEnding:
          what = one ? u" new name ends in a dot or space" : u" new names end in a dot or space";
          break;
        case ClashKind::TooLong:
          what = one ? u" new name is too long here" : u" new names are too long here";
          break;
        default:
          break;
      }
    }
    parts.push_back(DecimalText(refused) + std::u16string(what));
  }
  std::u16string note;
  for (const std::u16string& part : parts) note += (note.empty() ? u"" : u", ") + part;
  return note;
}

}  // namespace glyphwash
