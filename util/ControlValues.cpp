#include "util/ControlValues.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QWindow>
#include <algorithm>

#include "platform/folder_path.h"
#include "util/LayoutStore.h"
#include "util/layout_values.h"

namespace glyphwash {

namespace {

// --- reading ---

bool ReadInt(const RegistryKey& key, std::u16string_view name, int& value) {
  std::int32_t read = 0;
  // A missing integer is a failure, unlike a missing string in ReadText. `value` is written only
  // on success.
  if (!key.ReadInteger(name, read).ok()) return false;
  value = read;
  return true;
}

// A missing string reads as empty.
bool ReadText(const RegistryKey& key, std::u16string_view name, std::u16string& text) {
  const Status status = key.ReadString(name, text);
  if (status.code() == StatusCode::Missing) text.clear();
  return status.ok() || status.code() == StatusCode::Missing;
}

// Reads a saved index, clamps it to count - 1 and hands it to `apply`.
template <typename Apply>
bool LoadClamped(const RegistryKey& key, std::u16string_view name, int count, Apply apply) {
  int saved = 0;
  if (!ReadInt(key, name, saved)) return false;
  // Only the upper end is clamped: with 5 columns a saved 9 becomes 4, while a saved -1 or a count
  // of 0 gives a negative index and so false.
  const int index = std::min(saved, count - 1);
  return index >= 0 && apply(index);
}

// Applies a saved ColWidths value; an empty one changes nothing.
template <typename SetWidth>
bool LoadWidths(const RegistryKey& key, int column_count, SetWidth set_width) {
  std::u16string text;
  if (!ReadText(key, u"ColWidths", text)) return false;
  if (text.empty()) return true;
  // The text is parsed as a whole before a width is set, so a value that ParseWidths rejects
  // leaves the columns as they were.
  const std::optional<std::vector<int>> widths = ParseWidths(text, column_count);
  if (!widths) return false;
  for (std::size_t i = 0; i < widths->size(); ++i) set_width(static_cast<int>(i), (*widths)[i]);
  return true;
}

// Works for any type with ColumnCount() and ColumnWidth(), so grids and list views share the one
// format that LoadWidths reads.
template <typename Widget>
std::u16string SavedWidths(const Widget& widget) {
  std::vector<int> widths;
  for (int i = 0; i < widget.ColumnCount(); ++i) widths.push_back(widget.ColumnWidth(i));
  return JoinWidths(widths);
}

// --- window and panel ---

bool SaveGeometry(RegistryKey& key, const QWidget* control) {
  // pos() is where move() puts a window back, size() what resize() restores.
  return key.WriteInteger(u"Origin", PackPair(control->x(), control->y())).ok() &&
         key.WriteInteger(u"Size", PackPair(control->width(), control->height())).ok();
}

// A panel inside a splitter is sized through the splitter; the neighbouring
// pane takes or gives the difference.
void ResizeInSplitter(QSplitter& splitter, QWidget* panel, const Placement& placement) {
  QList<int> sizes = splitter.sizes();
  const int index = splitter.indexOf(panel);
  if (index < 0) return;
  const int wanted = splitter.orientation() == Qt::Horizontal ? placement.width : placement.height;
  // The pane after the panel pays for the change, or the one before it when the panel is last.
  // With sizes 200 and 600 and 300 wanted for the first, the second becomes 600 + 200 - 300 = 500
  // and the total stays 800. The neighbour never goes below 0.
  const int neighbour = index + 1 < sizes.size() ? index + 1 : index - 1;
  if (neighbour >= 0) sizes[neighbour] = std::max(0, sizes[neighbour] + sizes[index] - wanted);
  sizes[index] = wanted;
  splitter.setSizes(sizes);
}

// Both numbers are read before anything moves, so a missing one leaves the control where it is. A
// window is fitted to the screen by PlaceWindowOnScreen; a panel takes the unpacked placement
// directly.
bool LoadGeometry(const RegistryKey& key, QWidget* control) {
  int origin = 0;
  int size = 0;
  if (!ReadInt(key, u"Origin", origin) || !ReadInt(key, u"Size", size)) return false;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screen_size = screen ? screen->size() : QSize(0, 0);
  const Placement placement =
      UnpackPlacement(origin, size, screen_size.width(), screen_size.height());
  if (control->isWindow()) {
    PlaceWindowOnScreen(control,
                        QRect(placement.left, placement.top, placement.width, placement.height));
    return true;
  }
  control->setGeometry(placement.left, placement.top, placement.width, placement.height);
  // A splitter lays out its panes itself and would undo setGeometry() at its next layout, so the
  // size has to be given to the splitter too.
  if (auto* splitter = qobject_cast<QSplitter*>(control->parentWidget())) {
    ResizeInSplitter(*splitter, control, placement);
  }
  return true;
}

bool SaveActiveControl(RegistryKey& key, QWidget* window) {
  // The number saved is a position in WindowComponents, which sorts by name. It means the same
  // control in the next run only while the window has the same set of named components.
  const QList<QObject*> components = WindowComponents(window);
  // The focus may sit in a part of a control (a grid's cell editor).
  for (QWidget* focus = window->focusWidget(); focus && focus != window;
       focus = focus->parentWidget()) {
    if (const qsizetype index = components.indexOf(focus); index >= 0) {
      return key.WriteInteger(u"ActiveControl", static_cast<std::int32_t>(index)).ok();
    }
  }
  return true;  // nothing has the focus: nothing is written
}

// Gives the control the focus and runs its enter handling. A window that is
// hidden or inactive gets no focus-in event from the system, so the control
// is sent one; the system sends its own once the window becomes active.
void Focus(QWidget* control) {
  if (!control->isEnabled() || control->hasFocus()) return;
  control->setFocus(Qt::OtherFocusReason);
  // In an active window setFocus() has already delivered the event, and sending another would run
  // the enter handling twice.
  if (control->hasFocus()) return;
  QFocusEvent enter(QEvent::FocusIn, Qt::OtherFocusReason);
  QCoreApplication::sendEvent(control, &enter);
}

bool LoadActiveControl(const RegistryKey& key, QWidget* window) {
  std::int32_t index = 0;
  const Status status = key.ReadInteger(u"ActiveControl", index);
  // Saving writes nothing when no control had the focus, so a missing value is normal. An index
  // outside the component list is a failure.
  if (status.code() == StatusCode::Missing) return true;
  if (!status.ok()) return false;
  const QList<QObject*> components = WindowComponents(window);
  if (index < 0 || index >= components.size()) return false;
  // isVisibleTo() asks whether the control would show if its window did, so the focus can be
  // restored while the window is still hidden.
  auto* control = qobject_cast<QWidget*>(components[index]);
  // Other components (actions, menus) cannot take the focus: ignored.
  if (control && !control->isWindow() && control->window() == window &&
      control->isVisibleTo(window)) {
    Focus(control);
  }
  return true;
}

// --- controls ---

bool SaveCheckBox(RegistryKey& key, const QCheckBox& box) {
  // These numbers are positions in kStates of LoadCheckBox, not Qt's own values, where partially
  // checked is 1 and checked is 2. Both places must change together.
  int state = 0;
  switch (box.checkState()) {
    case Qt::Unchecked:
      state = 0;
      break;
    case Qt::Checked:
      state = 1;
      break;
    case Qt::PartiallyChecked:
      state = 2;
      break;
  }
  return key.WriteInteger(u"State", state).ok();
}

bool LoadCheckBox(const RegistryKey& key, QCheckBox& box) {
  int saved = 0;
  if (!ReadInt(key, u"State", saved)) return false;
  static constexpr Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
  if (saved < 0 || saved > 2) return false;
  // An unchanged state returns here, so the click handling runs only for a real change.
  if (box.checkState() == kStates[saved]) return true;
  box.setCheckState(kStates[saved]);
  // A change of state runs the box's click handling, as a click would.
  emit box.clicked(box.isChecked());
  return true;
}

// Gives the row under the top left corner of the list's viewport. An empty list has no item there
// and yields 0.
int TopIndexOf(const QListWidget& list) {
  const QModelIndex top = list.indexAt(QPoint(0, 0));
  return top.isValid() ? top.row() : 0;
}

bool LoadListBox(const RegistryKey& key, QListWidget& list) {
  int item_index = 0;
  if (!ReadInt(key, u"ItemIndex", item_index)) return false;
  // Not clamped: an index the list does not have selects nothing.
  list.setCurrentRow(item_index);
  // The scroll position comes after the current row, because making a row current can scroll the
  // list to show it.
  int top_index = 0;
  if (!ReadInt(key, u"TopIndex", top_index)) return false;
  // item() returns null for a row the list does not have, so an outdated TopIndex is passed over
  // without a failure.
  if (QListWidgetItem* top = list.item(top_index)) {
    list.scrollToItem(top, QAbstractItemView::PositionAtTop);
  }
  return true;
}

bool SaveGrid(RegistryKey& key, const ValueListGridState& grid) {
  return key.WriteString(u"ColWidths", SavedWidths(grid)).ok() &&
         key.WriteInteger(u"Col", grid.Col()).ok() && key.WriteInteger(u"Row", grid.Row()).ok() &&
         key.WriteInteger(u"LeftCol", grid.LeftCol()).ok() &&
         key.WriteInteger(u"TopRow", grid.TopRow()).ok();
}

// && keeps the steps in order: if Row cannot be applied, the widths and Col stay restored, while
// LeftCol and TopRow are not read.
bool LoadGrid(const RegistryKey& key, ValueListGridState& grid) {
  const int columns = grid.ColumnCount();
  const int rows = grid.RowCount();
  return LoadWidths(key, columns,
                    [&grid](int column, int width) { grid.SetColumnWidth(column, width); }) &&
         LoadClamped(key, u"Col", columns, [&grid](int i) { return grid.SetCol(i); }) &&
         LoadClamped(key, u"Row", rows, [&grid](int i) { return grid.SetRow(i); }) &&
         LoadClamped(key, u"LeftCol", columns, [&grid](int i) { return grid.SetLeftCol(i); }) &&
         LoadClamped(key, u"TopRow", rows, [&grid](int i) { return grid.SetTopRow(i); });
}

bool SaveListView(RegistryKey& key, const ListViewState& view) {
  // Shell list views share ControlKind::ListView with the others, so the cast finds out here
  // whether the three additional values apply.
  if (const auto* shell = dynamic_cast<const ShellListViewState*>(&view)) {
    const char types = static_cast<char>(shell->ObjectTypes());
    if (!key.WriteBinary(u"ObjectTypes", std::string_view(&types, 1)).ok() ||
        !key.WriteInteger(u"SortColumn", shell->SortColumn()).ok() ||
        !key.WriteInteger(u"SortAscending", shell->SortAscending() ? 1 : 0).ok()) {
      return false;
    }
  }
  return key.WriteString(u"ColWidths", SavedWidths(view)).ok() &&
         key.WriteInteger(u"ItemIndex", view.ItemIndex()).ok();
}

bool LoadListView(const RegistryKey& key, ListViewState& view) {
  // Object types and sorting may change which items are listed and in what order, so they are
  // restored before ItemIndex, and ItemCount() is read after them.
  if (auto* shell = dynamic_cast<ShellListViewState*>(&view)) {
    std::string types;
    const Status status = key.ReadBinary(u"ObjectTypes", types);
    // A missing ObjectTypes, or one that is not exactly one byte long, keeps the view's present
    // types. SortColumn and SortAscending have to be there.
    if (!status.ok() && status.code() != StatusCode::Missing) return false;
    if (status.ok() && types.size() == 1) {
      // Going through uint8_t keeps a byte above 127 from turning negative where char is signed.
      shell->SetObjectTypes(static_cast<std::uint8_t>(types[0]));
    }
    int column = 0;
    int ascending = 0;
    if (!ReadInt(key, u"SortColumn", column) || !shell->SetSortColumn(column)) return false;
    if (!ReadInt(key, u"SortAscending", ascending)) return false;
    shell->SetSortAscending(ascending != 0);
  }
  if (!LoadWidths(key, view.ColumnCount(),
                  [&view](int column, int width) { view.SetColumnWidth(column, width); })) {
    return false;
  }
  int saved = 0;
  if (!ReadInt(key, u"ItemIndex", saved)) return false;
  const int count = view.ItemCount();
  // Clamped at both ends: with 10 items a saved 15 becomes 9 and a saved -4 becomes -1. An empty
  // list always gives -1.
  const int index = std::max(std::min(saved, count - 1), -1);
  view.SetItemIndex(index);
  // With 100 items, index 40 and 20 visible rows, row 50 is asked for, half a page below the
  // selection. Near the end the clamp stops at the last row.
  if (count > 0) {
    // Brings the selected item towards the middle of the view.
    view.ScrollIntoView(std::clamp(index + view.VisibleRowCount() / 2, 0, count - 1));
  }
  return true;
}

bool LoadFolderTree(const RegistryKey& key, FolderTreeState& tree, FileSystem& files) {
  std::u16string path;
  if (!ReadText(key, u"Path", path)) return false;
  // A folder removed since, or a place that is not on disk, leaves the tree
  // where it is. Absolute as the system writes it: "C:\..." on Windows.
  if (IsAbsolutePath(path) && files.Exists(path)) tree.SetFolderPath(path);
  return true;
}

}  // namespace

// A window is never made smaller than its minimum size, nor than this.
constexpr QSize kSmallestWindow(120, 80);

void PlaceWindowOnScreen(QWidget* window, const QRect& wanted) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // The place is the frame's and the size the window's own, so the frame
  // must fit on the screen too. Windows knows it as soon as the native
  // window exists; elsewhere the window manager adds it after the window is
  // shown, and keeps it on the screen itself.
  QMargins frame;
#ifdef Q_OS_WIN
  window->winId();
  if (const QWindow* native = window->windowHandle()) frame = native->frameMargins();
#endif
  const int frame_width = frame.left() + frame.right();
  const int frame_height = frame.top() + frame.bottom();
  const QSize minimum = window->minimumSize().expandedTo(kSmallestWindow);
  const Placement fitted = FitPlacement(
      {wanted.x(), wanted.y(), wanted.width() + frame_width, wanted.height() + frame_height},
      {area.x(), area.y(), area.width(), area.height()}, minimum.width() + frame_width,
      minimum.height() + frame_height);
  window->move(fitted.left, fitted.top);
  window->resize(fitted.width - frame_width, fitted.height - frame_height);
}

ControlKind KindOfControl(QWidget* control) {
  if (control->isWindow()) return ControlKind::Window;
  // The order of these tests matters. A window counts as one whatever its class, and the exact
  // comparison takes plain QFrame objects only, because list widgets and splitters inherit QFrame
  // as well and a qobject_cast would make panels of them.
  if (control->metaObject() == &QFrame::staticMetaObject) return ControlKind::Panel;
  if (qobject_cast<QCheckBox*>(control)) return ControlKind::CheckBox;
  if (qobject_cast<QLineEdit*>(control)) return ControlKind::Edit;
  if (qobject_cast<QListWidget*>(control)) return ControlKind::ListBox;
  if (dynamic_cast<ValueListGridState*>(control)) return ControlKind::Grid;
  if (dynamic_cast<ListViewState*>(control)) return ControlKind::ListView;
  if (dynamic_cast<FolderTreeState*>(control)) return ControlKind::FolderTree;
  return ControlKind::None;
}

// `kind` must be what KindOfControl gives for this same widget, since the casts rely on it. A
// control of kind None writes nothing and counts as success.
bool WriteControlValues(RegistryKey& key, QWidget* control, ControlKind kind) {
  switch (kind) {
    case ControlKind::Window:
      return SaveGeometry(key, control) && SaveActiveControl(key, control);
    case ControlKind::Panel:
      return SaveGeometry(key, control);
    case ControlKind::CheckBox:
      return SaveCheckBox(key, *static_cast<QCheckBox*>(control));
    case ControlKind::Edit:
      return key.WriteString(u"Text", static_cast<QLineEdit*>(control)->text().toStdU16String())
          .ok();
    case ControlKind::ListBox: {
      const auto& list = *static_cast<QListWidget*>(control);
      return key.WriteInteger(u"ItemIndex", list.currentRow()).ok() &&
             key.WriteInteger(u"TopIndex", TopIndexOf(list)).ok();
    }
    case ControlKind::Grid:
      return SaveGrid(key, *dynamic_cast<ValueListGridState*>(control));
    case ControlKind::ListView:
      return SaveListView(key, *dynamic_cast<ListViewState*>(control));
    case ControlKind::FolderTree:
      return key.WriteString(u"Path", dynamic_cast<FolderTreeState*>(control)->FolderPath()).ok();
    case ControlKind::None:
      break;
  }
  return true;
}

// `files` serves the folder tree alone, to check that the saved folder still exists.
bool ReadControlValues(const RegistryKey& key, QWidget* control, ControlKind kind,
                       FileSystem& files) {
  switch (kind) {
    case ControlKind::Window:
      // Geometry comes first, so the window has its place and size when the restored control's
      // enter handling runs. If it fails, the focus is left alone.
      return LoadGeometry(key, control) && LoadActiveControl(key, control);
    case ControlKind::Panel:
      return LoadGeometry(key, control);
    case ControlKind::CheckBox:
      return LoadCheckBox(key, *static_cast<QCheckBox*>(control));
    case ControlKind::Edit: {
      std::u16string text;
      // A missing Text value empties the field, since ReadText turns it into an empty string.
      if (!ReadText(key, u"Text", text)) return false;
      static_cast<QLineEdit*>(control)->setText(QString::fromStdU16String(text));
      return true;
    }
    case ControlKind::ListBox:
      return LoadListBox(key, *static_cast<QListWidget*>(control));
    case ControlKind::Grid:
      return LoadGrid(key, *dynamic_cast<ValueListGridState*>(control));
    case ControlKind::ListView:
      return LoadListView(key, *dynamic_cast<ListViewState*>(control));
    case ControlKind::FolderTree:
      return LoadFolderTree(key, *dynamic_cast<FolderTreeState*>(control), files);
    case ControlKind::None:
      break;
  }
  return true;
}

}  // namespace glyphwash
