#include "renamelist/RenameGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyleOption>
#include <algorithm>
#include <optional>
#include <utility>

#include "renamelist/RenameCellDelegate.h"
#include "renamelist/RenameListKeys.h"
#include "util/InterfaceFont.h"
#include "util/colour_contrast.h"
#include "util/darker_color.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

constexpr RgbColor kWhite{255, 255, 255};
constexpr RgbColor kBlack{0, 0, 0};
constexpr RgbColor kMoneyGreen{192, 220, 192};
// A refused new name's text on white (6.5:1).
constexpr RgbColor kRefusedRed{192, 0, 0};
// The hues of the marks on a dark palette, before they are made light enough.
constexpr RgbColor kMarkGreen{0, 170, 0};
constexpr RgbColor kMarkRed{220, 0, 0};
// A dark palette's text is nearly white: a mark as light as that would be
// white too. The marks read as well as the text does, up to this, which
// leaves their hue visible.
constexpr double kMarkContrast = 6.0;
// A marked cell, selected: its mark darkened, as the light palette's green.
constexpr int kSelectedMarkDarker = 40;

RgbColor Rgb(const QColor& color) { return {color.red(), color.green(), color.blue()}; }
QColor ToQColor(RgbColor color) { return QColor(color.red, color.green, color.blue); }

QColor GridLineColor(const QWidget& grid) {
  QStyleOption option;
  option.initFrom(&grid);
  return QColor::fromRgba(
      static_cast<QRgb>(grid.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &grid)));
}

// The title row: drawn by the grid like any other row, with grid lines
// between its cells; a press on it counts as a press on the grid.
class TitleRow : public QHeaderView {
 public:
  explicit TitleRow(RenameGrid& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    grid_.vlRenameListDrawCell(*painter, section, 0, rect.adjusted(0, 0, -1, -1), false);
    painter->save();
    painter->setPen(GridLineColor(grid_));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
  }

  void mousePressEvent(QMouseEvent* event) override {
    QHeaderView::mousePressEvent(event);
    grid_.vlRenameListMouseDown(event->button(), event->modifiers(), false,
                                mapTo(&grid_, event->position().toPoint()));
  }

 private:
  RenameGrid& grid_;
};

}  // namespace

ListColours ListColoursFor(const QPalette& palette) {
  const auto role = [&palette](QPalette::ColorRole r) {
    return Rgb(palette.color(QPalette::Active, r));
  };
  ListColours colours;
  colours.title = role(QPalette::Button);
  colours.highlight = role(QPalette::Highlight);
  colours.dark =
      RelativeLuminance(role(QPalette::Window)) < RelativeLuminance(role(QPalette::WindowText));
  if (!colours.dark) {
    colours.base = kWhite;
    colours.text = kBlack;
    colours.title_text = kBlack;
    colours.highlighted_text = kBlack;
    colours.changed = kMoneyGreen;
    colours.refused = kRefusedRed;
    return colours;
  }
  colours.base = role(QPalette::Base);
  colours.text = ReadableOn(colours.base, role(QPalette::Text));
  colours.title_text = ReadableOn(colours.title, role(QPalette::ButtonText));
  // Dark schemes often pair a bright highlight with light text.
  colours.highlighted_text = ReadableOn(colours.highlight, role(QPalette::HighlightedText));
  const bool lighter = RelativeLuminance(colours.text) > RelativeLuminance(colours.base);
  const double contrast =
      std::clamp(ContrastRatio(colours.text, colours.base), kReadableContrast, kMarkContrast);
  colours.changed = WithContrast(kMarkGreen, colours.base, contrast, lighter);
  colours.refused = WithContrast(kMarkRed, colours.base, contrast, lighter);
  return colours;
}

RenameGrid::RenameGrid(RenameListModel& model, QWidget* parent)
    : QTableView(parent),
      model_(model),
      delegate_(new RenameCellDelegate(*this)),
      colours_(ListColoursFor(palette())) {
  UseInterfaceFont(this, "Arial");
  // A two-pixel sunken edge, so that the designed width of 571 leaves a
  // client width of 567: columns of 282 and 283.
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);

  setHorizontalHeader(new TitleRow(*this));
  setModel(&model_);
  setItemDelegate(delegate_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  // Tab leaves the list for the next control instead of walking the cells.
  setTabKeyNavigation(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Whole rows per scroll step, so the scroll position is the top row.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(std::max(18, fontMetrics().height() + 5));

  QHeaderView* title = horizontalHeader();
  title->setSectionsClickable(false);
  title->setHighlightSections(false);
  title->setFixedHeight(rows->defaultSectionSize());
  // A dragged divider snaps back: the columns always share the width.
  connect(title, &QHeaderView::sectionResized, this, &RenameGrid::SplitColumns);
  // A new listing (or Apply) starts over in row-select mode: an open editor
  // went with the old rows, and edit mode may no longer be allowed.
  connect(&model_, &QAbstractItemModel::modelReset, this, &RenameGrid::EnterRowSelectMode);
  // A check made elsewhere changes which rows carry the refused mark.
  connect(&model_, &RenameListModel::ClashesChanged, viewport(), qOverload<>(&QWidget::update));
}

// --- rows and position ---

GridPosition PositionAfterListing(bool same_folder, GridPosition remembered, int grid_row_count) {
  if (!same_folder) return {};
  // Row 0 is the title row, never a place to stand.
  GridPosition position;
  if (remembered.top_row >= 1 && remembered.top_row < grid_row_count) {
    position.top_row = remembered.top_row;
  }
  if (remembered.current_row >= 1 && remembered.current_row < grid_row_count) {
    position.current_row = remembered.current_row;
  } else if (remembered.current_row >= grid_row_count) {
    position.current_row = std::max(grid_row_count - 1, 1);
  }
  return position;
}

int RenameGrid::GridRowCount() const { return model_.rowCount() + 1; }

int RenameGrid::CurrentGridRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + 1 : 1;
}

int RenameGrid::TopGridRow() const { return verticalScrollBar()->value() + 1; }

void RenameGrid::SetPosition(GridPosition position) {
  SetTopGridRow(position.top_row);
  SetCurrentGridRow(position.current_row);
}

void RenameGrid::SetTopGridRow(int row) {
  // After a model reset the scroll range is brought up to date only later.
  updateGeometries();
  verticalScrollBar()->setValue(row - 1);
}

void RenameGrid::SetCurrentGridRow(int row) {
  const int column = std::max(currentIndex().column(), 0);
  SelectCurrent(model_.index(row - 1, column));
}

QLineEdit* RenameGrid::CellEditor() const {
  // The toolkit deletes a closed editor only later: ask the view instead.
  if (!editor_ || !edited_.isValid() || indexWidget(edited_) != editor_) return nullptr;
  return editor_;
}

// --- drawing ---

CellLook RenameGrid::LookOf(int column, int row, bool selected) const {
  const ListColours& c = colours_;
  CellLook look{c.base, c.text, {}, false};
  // The cell's mark, if any, which selection darkens.
  std::optional<RgbColor> mark;
  if (row == 0) {
    look.text = model_.headerData(column, Qt::Horizontal).toString();
    look.background = c.title;
    look.text_color = c.title_text;
    return look;  // never highlighted
  }
  if (static_cast<std::size_t>(row - 1) < model_.Rows().Count()) {
    const auto index = static_cast<std::size_t>(row - 1);
    const RenameRowView rename = model_.Rows().At(index);
    if (column == RenameListModel::NewNameColumn) {
      look.text = QStringView(rename.value).toString();
      if (model_.Clashes().Find(index) != nullptr) {
        look.warning = true;
        look.text_color = c.refused;
        mark = c.refused;
      }
    } else {
      look.text = QString::fromStdU16String(rename.OldName());
      if (rename.IsRename()) {
        (c.dark ? look.text_color : look.background) = c.changed;
        mark = c.changed;
      }
    }
  }
  if (!selected) return look;
  if (!mark) {
    look.background = c.highlight;
    look.text_color = c.highlighted_text;
  } else {
    look.background = DarkerColor(*mark, kSelectedMarkDarker);
    look.text_color = c.dark ? ReadableOn(look.background, c.highlighted_text) : kWhite;
  }
  return look;
}

void RenameGrid::vlRenameListDrawCell(QPainter& canvas, int column, int row, const QRect& rect,
                                      bool selected) const {
  const CellLook look =
      LookOf(column, row, selected && window()->isActiveWindow() && HasFocusWithin());
  canvas.save();
  canvas.setClipRect(rect, Qt::IntersectClip);
  canvas.fillRect(rect, ToQColor(look.background));
  canvas.setFont(font());
  canvas.setPen(ToQColor(look.text_color));
  const int text_height = QFontMetrics(font()).height();
  int left = rect.left() + 3;
  if (look.warning) {
    // The sign stands before the name; the name itself is unchanged.
    const int size = std::clamp(rect.height() - 2, 8, 16);
    const QIcon sign = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    sign.paint(&canvas, QRect(left, rect.top() + (rect.height() - size) / 2, size, size));
    left += size + 3;
  }
  const QRect text_rect(left, rect.top() + text_height / 5, rect.right() - left + 1, text_height);
  canvas.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, look.text);
  canvas.restore();
}

bool RenameGrid::IsCellSelected(const QModelIndex& index) const {
  // As the grid knows it: the current row in row-select mode, the current
  // cell in edit mode.
  const QModelIndex current = currentIndex();
  const int row = current.isValid() ? current.row() : 0;
  const int column = current.isValid() ? current.column() : 0;
  return index.row() == row && (row_select_ || index.column() == column);
}

bool RenameGrid::HasFocusWithin() const {
  const QWidget* focus = window()->focusWidget();
  return focus == this || (focus != nullptr && isAncestorOf(focus));
}

// --- editing ---

void RenameGrid::vlRenameListSetEditText(int column, int row, const QString& text) {
  model_.setData(model_.index(row - 1, column), text);
  // The old-name cell's mark follows the text at once.
  const QRect old_name = visualRect(model_.index(row - 1, RenameListModel::OldNameColumn));
  if (!old_name.isEmpty()) viewport()->repaint(old_name);
}

void RenameGrid::EditorOpened(QLineEdit& editor, const QModelIndex& index) {
  editor_ = &editor;
  edited_ = index;
  value_before_edit_ = model_.data(index, Qt::EditRole).toString();
  connect(&editor, &QLineEdit::textChanged, this,
          [this, edited = QPersistentModelIndex(index)](const QString& text) {
            if (edited.isValid()) vlRenameListSetEditText(edited.column(), edited.row() + 1, text);
          });
}

bool RenameGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // The editor opens only in edit mode, on the new name, while Apply is
  // available. (Without a trigger the view only passes events on.)
  if (trigger != NoEditTriggers &&
      (row_select_ || index.column() != RenameListModel::NewNameColumn || !RenameEnabled() ||
       !isEnabled())) {
    return false;
  }
  return QTableView::edit(index, trigger, event);
}

void RenameGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const bool closing = std::exchange(closing_editor_, true);
  // Closing never walks on to the next cell's editor.
  if (hint == QAbstractItemDelegate::EditNextItem ||
      hint == QAbstractItemDelegate::EditPreviousItem) {
    hint = QAbstractItemDelegate::NoHint;
  }
  QTableView::closeEditor(editor, hint);
  closing_editor_ = closing;
  if (editor == editor_) {
    editor_ = nullptr;
    edited_ = QPersistentModelIndex();
  }
}

void RenameGrid::CloseEditorKeepingValue() {
  if (QLineEdit* editor = CellEditor()) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

// --- modes ---

void RenameGrid::EnterRowSelectMode() {
  CloseEditorKeepingValue();
  row_select_ = true;
  setSelectionBehavior(SelectRows);
  setEditTriggers(NoEditTriggers);
  SelectCurrent(currentIndex());
}

void RenameGrid::LeaveRowSelectMode() {
  row_select_ = false;
  setSelectionBehavior(SelectItems);
  // The editor opens on F2, or on a typed key, which it then receives.
  setEditTriggers(AnyKeyPressed | EditKeyPressed);
  const int row = currentIndex().isValid() ? currentIndex().row() : 0;
  SelectCurrent(model_.index(row, RenameListModel::NewNameColumn));
  viewport()->update();
}

void RenameGrid::SelectCurrent(const QModelIndex& index) {
  if (!index.isValid()) return;
  QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
  if (row_select_) flags |= QItemSelectionModel::Rows;
  selectionModel()->setCurrentIndex(index, flags);
}

bool RenameGrid::RenameEnabled() const { return !link_.rename_enabled || link_.rename_enabled(); }

bool RenameGrid::ListAvailable() const {
  const bool folder = !link_.folder_path || !link_.folder_path().empty();
  return folder && model_.Rows().Count() > 0;
}

// --- keys ---

void RenameGrid::KeyDown(Qt::Key key, Qt::KeyboardModifiers /*modifiers*/) {
  if (!RenameEnabled() || !isEnabled()) return;
  switch (EffectOfKey(key)) {
    case KeyEffect::RowSelect:
      EnterRowSelectMode();
      viewport()->update();
      break;
    case KeyEffect::None:
      break;
    case KeyEffect::Toggle:
      if (row_select_) {
        LeaveRowSelectMode();  // the grid then opens the editor
      } else {
        EnterRowSelectMode();
        viewport()->update();
      }
      break;
    case KeyEffect::Edit:
      if (row_select_) LeaveRowSelectMode();  // the key goes on to the editor
      break;
  }
}

void RenameGrid::keyPressEvent(QKeyEvent* event) {
  // A key the cell editor let pass has been handled there already.
  if (QLineEdit* editor = CellEditor(); editor && editor->hasFocus()) {
    event->ignore();
    return;
  }
  KeyDown(static_cast<Qt::Key>(event->key()), event->modifiers());
  GridKey(*event);
}

void RenameGrid::GridKey(QKeyEvent& event) {
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The list takes Enter itself: it never reaches the window's default
      // button. In edit mode it opens the editor.
      if (!row_select_ && !CellEditor()) edit(currentIndex(), AllEditTriggers, nullptr);
      event.accept();
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (ctrl) {
        MoveToRow(event.key() == Qt::Key_Up ? 0 : model_.rowCount() - 1);
        event.accept();
        return;
      }
      break;
    case Qt::Key_Delete:
      if (ctrl) {
        RemoveCurrentRow();
        event.accept();
        return;
      }
      break;
    default:
      break;
  }
  QTableView::keyPressEvent(&event);
}

bool RenameGrid::EditorKeyPressed(QKeyEvent& event) {
  const int key = event.key();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    // Tab leaves the list for the next control, with the typed value kept.
    const bool forward = key == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
    CloseEditorKeepingValue();
    focusNextPrevChild(forward);
    return true;
  }
  const QPersistentModelIndex edited = edited_;
  const QString before = value_before_edit_;
  KeyDown(static_cast<Qt::Key>(key), event.modifiers());
  switch (key) {
    case Qt::Key_Escape:
      CloseEditorKeepingValue();
      if (edited.isValid()) model_.setData(edited, before);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      CloseEditorKeepingValue();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      CloseEditorKeepingValue();
      GridKey(event);
      return true;
    case Qt::Key_Delete:
      if (event.modifiers() & Qt::ControlModifier) {
        GridKey(event);
        return true;
      }
      break;
    default:
      break;
  }
  // A key on which the handler closed the editor goes no further.
  return CellEditor() == nullptr;
}

void RenameGrid::inputMethodEvent(QInputMethodEvent* event) {
  // Text composed through an input method (dead keys, compose, CJK input)
  // arrives here instead of as a key press. Its commit counts as "any other
  // key": it leaves row-select mode and becomes the start of the new name.
  if (event->commitString().isEmpty() || CellEditor() != nullptr) {
    QTableView::inputMethodEvent(event);
    return;
  }
  KeyDown(Qt::Key_unknown, QApplication::keyboardModifiers());
  if (row_select_ || !edit(currentIndex(), AnyKeyPressed, event)) {
    event->ignore();
    return;
  }
  if (QLineEdit* editor = CellEditor()) {
    // As a typed key does: the text replaces the name rather than joining it.
    editor->selectAll();
    QApplication::sendEvent(editor, event);
  }
}

void RenameGrid::keyboardSearch(const QString& /*search*/) {}

void RenameGrid::MoveToRow(int model_row) {
  SelectCurrent(model_.index(model_row, std::max(currentIndex().column(), 0)));
}

void RenameGrid::RemoveCurrentRow() {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || static_cast<std::size_t>(current.row()) >= model_.Rows().Count()) {
    return;
  }
  CloseEditorKeepingValue();
  const int row = current.row();
  const int column = current.column();
  model_.RemoveRow(row);
  // The row below moves up into the current place; the last row stays last.
  SelectCurrent(model_.index(std::min(row, model_.rowCount() - 1), column));
  viewport()->update();
}

// --- mouse and focus ---

void RenameGrid::vlRenameListMouseDown(Qt::MouseButton /*button*/, Qt::KeyboardModifiers /*shift*/,
                                       bool double_click, QPoint /*position*/) {
  setEnabled(ListAvailable());
  if (!RenameEnabled() || !isEnabled()) return;
  if (double_click && row_select_) {
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    keyPressEvent(&f2);
  } else {
    EnterRowSelectMode();
    viewport()->update();
  }
}

void RenameGrid::mousePressEvent(QMouseEvent* event) {
  QTableView::mousePressEvent(event);
  vlRenameListMouseDown(event->button(), event->modifiers(), false, event->position().toPoint());
}

void RenameGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  vlRenameListMouseDown(event->button(), event->modifiers(), true, event->position().toPoint());
}

void RenameGrid::vlRenameListEnter() {
  EnterRowSelectMode();
  setEnabled(ListAvailable());
  viewport()->update();
}

void RenameGrid::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // The focus coming back from the grid's own cell editor is no entering.
  if (closing_editor_) return;
  if (event->reason() == Qt::ActiveWindowFocusReason) {
    // Nor is the window being activated again: the user carries on where
    // they were, in edit mode if they were editing.
    setEnabled(ListAvailable());
    return;
  }
  vlRenameListEnter();
}

void RenameGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    colours_ = ListColoursFor(palette());
    viewport()->update();
    horizontalHeader()->viewport()->update();
  }
}

// --- columns ---

void RenameGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  SplitColumns();
}

void RenameGrid::SplitColumns() {
  if (splitting_) return;
  const int client = viewport()->width();
  const int first = std::max(0, (client - 2) / 2);
  const int second = std::max(0, client - 2 - first);
  if (columnWidth(0) == first && columnWidth(1) == second) return;
  splitting_ = true;
  setColumnWidth(RenameListModel::OldNameColumn, first);
  setColumnWidth(RenameListModel::NewNameColumn, second);
  splitting_ = false;
}

// --- layout store ---

int RenameGrid::ColumnCount() const { return model_.columnCount(); }

void RenameGrid::SetColumnWidth(int column, int width) {
  setColumnWidth(column, width);
  SplitColumns();
}

int RenameGrid::Col() const { return std::max(currentIndex().column(), 0); }

bool RenameGrid::SetCol(int column) {
  if (column < 0 || column >= ColumnCount()) return false;
  SelectCurrent(model_.index(CurrentGridRow() - 1, column));
  return true;
}

bool RenameGrid::SetRow(int row) {
  if (row < 1 || row >= GridRowCount()) return false;  // the title row is no current row
  SetCurrentGridRow(row);
  return true;
}

// Both columns are always in view: there is nothing to scroll sideways.
bool RenameGrid::SetLeftCol(int column) { return column >= 0 && column < ColumnCount(); }

bool RenameGrid::SetTopRow(int row) {
  if (row < 1 || row >= GridRowCount()) return false;
  SetTopGridRow(row);
  return true;
}

}  // namespace glyphwash
