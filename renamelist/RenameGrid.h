#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <string>

#include "renamelist/RenameListModel.h"
#include "util/LayoutStore.h"
#include "util/darker_color.h"

class QLineEdit;
class QPalette;

namespace glyphwash {

class RenameCellDelegate;

// The colours the list draws with. On a light palette they are the list's
// own: white, black, money green for a changed row's old name, the button
// face for the title row. On a dark one (its window darker than its window
// text) they come from the palette, and the changed and refused marks turn
// into text colours that read on its base as well as its text does.
struct ListColours {
  bool dark = false;
  RgbColor base;
  RgbColor text;
  RgbColor title;
  RgbColor title_text;
  RgbColor highlight;
  RgbColor highlighted_text;
  // A changed row's old name: its background on a light palette, its text
  // on a dark one.
  RgbColor changed;
  // The text of a new name Apply would refuse (a clash, or a name the
  // medium does not take).
  RgbColor refused;
};

ListColours ListColoursFor(const QPalette& palette);

// How one cell is drawn: its background, its text and whether a warning
// sign stands before the text.
struct CellLook {
  RgbColor background;
  RgbColor text_color;
  QString text;
  bool warning = false;
};

// Grid rows as the grid counts them: row 0 is the title row, so rename row
// r is grid row r + 1, and an empty list still has one blank grid row.
struct GridPosition {
  int current_row = 1;
  int top_row = 1;

  friend bool operator==(const GridPosition&, const GridPosition&) = default;
};

// Where the list stands after a listing. Relisting the same folder keeps the
// remembered rows where they still fit (the current row falls back to the
// last row); another folder starts at the top.
GridPosition PositionAfterListing(bool same_folder, GridPosition remembered, int grid_row_count);

// The rename list `vlRenameList`: old name beside new name under the title
// row "Old filename" | "New filename". The horizontal header is the title
// row, so the grid counts rows as the listing does: grid row 0 is the title
// row and grid row r >= 1 shows rename row r - 1. The two columns always
// share the grid's width.
//
// It works in two modes: row-select mode, where whole rows are selected and
// nothing is edited, and edit mode, where the current row's new name is
// edited in a cell editor. The handlers below switch between them; edit mode
// is reachable only while the window says Apply is available.
class RenameGrid : public QTableView, public ValueListGridState {
  Q_OBJECT

 public:
  // What the grid asks of its window: whether Apply (`acRename`) is
  // available, and the folder the rows belong to. Unbound, the grid acts as
  // if Apply were available and a folder selected.
  struct WindowLink {
    std::function<bool()> rename_enabled;
    std::function<std::u16string()> folder_path;
  };

  explicit RenameGrid(RenameListModel& model, QWidget* parent = nullptr);

  void BindWindow(WindowLink link) { link_ = std::move(link); }
  RenameListModel& ListModel() const { return model_; }

  // Grid rows, the title row included.
  int GridRowCount() const;
  // The current and the first visible row, as grid rows (1 when none).
  int CurrentGridRow() const;
  int TopGridRow() const;
  GridPosition Position() const { return {CurrentGridRow(), TopGridRow()}; }

  // The first visible row, then the current row (which scrolls into view).
  void SetPosition(GridPosition position);
  void SetTopGridRow(int row);
  void SetCurrentGridRow(int row);

  bool RowSelectMode() const { return row_select_; }
  // The open cell editor, or null.
  QLineEdit* CellEditor() const;

  const ListColours& Colours() const { return colours_; }
  // How a cell (row 0: the title row) is drawn, shown selected or not.
  CellLook LookOf(int column, int row, bool selected) const;

  // --- handlers ---

  // Draws one cell (row 0: the title row) into `rect`.
  void vlRenameListDrawCell(QPainter& canvas, int column, int row, const QRect& rect,
                            bool selected) const;
  // The text in the cell editor changed.
  void vlRenameListSetEditText(int column, int row, const QString& text);
  // Mode switching on keys (EffectOfKey in RenameListKeys.h).
  void KeyDown(Qt::Key key, Qt::KeyboardModifiers modifiers);
  // Mode switching on clicks; `double_click` for the second press of one.
  void vlRenameListMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool double_click,
                             QPoint position);
  // The list received the focus.
  void vlRenameListEnter();

  // --- ValueListGridState (the layout store) ---

  int ColumnCount() const override;
  int RowCount() const override { return GridRowCount(); }
  int ColumnWidth(int column) const override { return columnWidth(column); }
  void SetColumnWidth(int column, int width) override;
  int Col() const override;
  int Row() const override { return CurrentGridRow(); }
  int LeftCol() const override { return 0; }
  int TopRow() const override { return TopGridRow(); }
  bool SetCol(int column) override;
  bool SetRow(int row) override;
  bool SetLeftCol(int column) override;
  bool SetTopRow(int row) override;

  // Typing never jumps to a row by its name.
  void keyboardSearch(const QString& search) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  friend class RenameCellDelegate;

  // For the delegate: the drawing's selected state of a cell, the editor it
  // made, and a key pressed in that editor (true when taken).
  bool IsCellSelected(const QModelIndex& index) const;
  void EditorOpened(QLineEdit& editor, const QModelIndex& index);
  bool EditorKeyPressed(QKeyEvent& event);

  // What the grid itself does with a key once the handler has seen it.
  void GridKey(QKeyEvent& event);
  void EnterRowSelectMode();
  void LeaveRowSelectMode();
  void CloseEditorKeepingValue();
  void RemoveCurrentRow();
  void MoveToRow(int model_row);
  void SelectCurrent(const QModelIndex& index);

  bool RenameEnabled() const;
  // The availability rule's part for the list: a folder and at least one row.
  bool ListAvailable() const;
  bool HasFocusWithin() const;
  void SplitColumns();

  RenameListModel& model_;
  RenameCellDelegate* delegate_;
  ListColours colours_;
  WindowLink link_;
  bool row_select_ = true;
  bool splitting_ = false;
  bool closing_editor_ = false;
  QPointer<QLineEdit> editor_;
  QPersistentModelIndex edited_;
  QString value_before_edit_;
};

}  // namespace glyphwash
