#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "renamelist/clash_check.h"
#include "renamelist/legacy_names.h"
#include "renamelist/rename_rows.h"

namespace glyphwash {

// What a tooltip says about the clash.
std::u16string ClashText(const RowClash& clash);

// The short note for the window: "1 name clashes", "2 names clash", with
// empty names and names the folder cannot take counted apart; empty when
// there is nothing to say.
std::u16string ClashNote(const ClashReport& report);

// What the window's note says of the old names that `page` read: "Names read
// as CP1251"; empty when it read none.
std::u16string ReadingNote(const CodePage* page, bool read_any);

// What the window's note says of the new names left outside ASCII where the
// ASCII table is in use: "3 names keep letters outside ASCII"; empty for none.
std::u16string OutsideAsciiNote(std::size_t rows);

// What a tooltip says of an old name that is not UTF-8, read (or not) with
// `page`, the page its folder's listing used; null: no page read any name.
std::u16string ReadingText(std::u16string_view old_name, const CodePage* page);

// The rename rows as the grid shows them: column 0 the old name (decoded),
// column 1 the new name. Model row m is rename row m; an empty store still
// gives one blank row, as the grid always shows one. Cells are answered on
// demand, so a folder of any size costs nothing per row.
class RenameListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { OldNameColumn = 0, NewNameColumn = 1 };

  explicit RenameListModel(NameComparison comparison, QObject* parent = nullptr);

  const RenameRowStore& Rows() const { return rows_; }

  // Runs `change` on the row store inside a model reset: the view repaints
  // once, after every row is in place.
  void Rebuild(const std::function<void(RenameRowStore&)>& change);
  // Shows the rows of a listing made elsewhere (on a worker thread), in one
  // model reset, and gives back the rows shown before in `rows`. `unlisted`
  // and `rules` are the listing's; `clashes`, when given, is what FindClashes
  // found in exactly these rows, and turns the check on without running it
  // again; without, the check is off. `code_page` is the page the listing
  // read the old names that are not UTF-8 with (or tried, when it read none),
  // `decoded` how many it read.
  void TakeListing(RenameRowStore& rows, std::vector<std::u16string> unlisted,
                   const NameRules& rules, std::optional<ClashReport> clashes,
                   const CodePage* code_page = nullptr, std::size_t decoded = 0);
  // The rows are being checked for clashes elsewhere (on a worker thread,
  // which reads them and the unlisted names meanwhile): until SetClashes,
  // edits and removals are refused, so that what the check reads stays put.
  void HoldForCheck() { held_ = true; }
  bool Held() const { return held_; }
  // What that check found in the rows as they are, with the rules of the
  // medium it used: the check is on from now, and the hold ends.
  void SetClashes(ClashReport clashes, const NameRules& rules);
  const std::vector<std::u16string>& Unlisted() const { return unlisted_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // An edit of the new name goes into the row's value.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Takes the row out of the batch; its file is left alone. The last row
  // removed leaves the blank row in its place.
  void RemoveRow(int row);

  // --- clashes: new names that Apply would find taken ---
  // While the check is on, every change of the rows (a rebuild, an edit, a
  // removal) runs FindClashes again, and the new-name cell of a clashing row
  // has a tooltip that says what is in the way. Off, nothing is reported.
  void SetClashCheck(bool on);
  // The folder's entries that have no row; their names are taken too. A
  // removed row's entry joins them.
  void SetUnlisted(std::vector<std::u16string> names);
  // The rules of the folder's medium, as the listing found them.
  void SetNameRules(const NameRules& rules);
  const ClashReport& Clashes() const { return clashes_; }

  // --- old names that are not UTF-8 ---
  // The page the rows' old names were read with, and whether a row's old
  // name reads with it; the new-name cell of a row whose old name is not
  // UTF-8 has a tooltip that says how it was read.
  const CodePage* ReadingPage() const { return code_page_; }
  bool ReadsAnyName() const { return reads_any_name_; }

  // --- new names outside ASCII ---
  // On while the table in use promises ASCII names (the ASCII table): the
  // rows whose new name still holds a character outside ASCII are counted,
  // and their new-name cell's tooltip names the first such character. Off,
  // nothing is counted.
  void SetOutsideAsciiMark(bool on);
  std::size_t OutsideAsciiRows() const { return outside_ascii_rows_; }

 signals:
  void ClashesChanged();
  // OutsideAsciiRows changed.
  void OutsideAsciiChanged();
  // ReadsAnyName changed without a new listing: the last such name went.
  void ReadNamesChanged();

 private:
  bool HasRow(const QModelIndex& index) const;
  void CheckClashes();
  // After the rows changed: whether an old name still reads with the page.
  void RecountReadNames();
  // After the rows or the mark changed.
  void RecountOutsideAscii();

  RenameRowStore rows_;
  std::vector<std::u16string> unlisted_;
  NameRules rules_;
  bool check_clashes_ = false;
  bool held_ = false;
  ClashReport clashes_;
  const CodePage* code_page_ = nullptr;
  bool reads_any_name_ = false;
  bool mark_outside_ascii_ = false;
  std::size_t outside_ascii_rows_ = 0;
};

}  // namespace glyphwash
