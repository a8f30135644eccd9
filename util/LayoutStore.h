#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/registry.h"

class QObject;
class QWidget;

namespace glyphwash {

// The layout store saves and restores windows and their controls, one
// registry key per control, named after the chain of its parents' names.
//
// Which widgets it handles, by kind:
//   window         QWidget::isWindow()                  Origin, Size, ActiveControl
//   panel          class exactly QFrame                  Origin, Size
//   check box      QCheckBox                             State
//   edit box       QLineEdit                             Text
//   list box       QListWidget                           ItemIndex, TopIndex
//   value list     implements ValueListGridState         ColWidths, Col, Row, LeftCol, TopRow
//   list view      implements ListViewState              (ShellListViewState: ObjectTypes,
//                                                        SortColumn, SortAscending,) ColWidths,
//                                                        ItemIndex
//   folder tree    implements FolderTreeState            Path
// Other widgets get no key. A widget with an empty objectName gets no key
// and adds nothing to its children's keys, so the toolkit's intermediate
// widgets (a central widget, a splitter) stay out of the key names. A widget
// whose int property "tag" is -1 is skipped itself, its children are not.
// The walk does not enter the children of the kinds above (their children
// are the toolkit's internals) nor other windows.

// The rename grid's part in the layout store. Rows count the title row.
class ValueListGridState {
 public:
  virtual ~ValueListGridState() = default;
  virtual int ColumnCount() const = 0;
  virtual int RowCount() const = 0;
  virtual int ColumnWidth(int column) const = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  virtual int Col() const = 0;
  virtual int Row() const = 0;
  virtual int LeftCol() const = 0;
  virtual int TopRow() const = 0;
  // Receive values already clamped to count - 1 and not negative; false when
  // the grid still refuses the index, which the store reports as a failure.
  virtual bool SetCol(int column) = 0;
  virtual bool SetRow(int row) = 0;
  virtual bool SetLeftCol(int column) = 0;
  virtual bool SetTopRow(int row) = 0;
};

// A list view with columns. ItemIndex is -1 when no item is selected.
class ListViewState {
 public:
  virtual ~ListViewState() = default;
  virtual int ColumnCount() const = 0;
  virtual int ColumnWidth(int column) const = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  virtual int ItemCount() const = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  virtual int VisibleRowCount() const = 0;
  virtual void ScrollIntoView(int index) = 0;
};

// A list view of a folder's entries, with what it shows and how it sorts.
class ShellListViewState : public ListViewState {
 public:
  virtual std::uint8_t ObjectTypes() const = 0;
  virtual void SetObjectTypes(std::uint8_t types) = 0;
  virtual int SortColumn() const = 0;
  virtual bool SetSortColumn(int column) = 0;  // false: no such column, a failure
  virtual bool SortAscending() const = 0;
  virtual void SetSortAscending(bool ascending) = 0;
};

// The folder tree: its selected folder's path (empty when none). The store
// calls SetFolderPath only with an absolute path that exists on disk.
class FolderTreeState {
 public:
  virtual ~FolderTreeState() = default;
  virtual std::u16string FolderPath() const = 0;
  virtual void SetFolderPath(const std::u16string& path) = 0;
};

// Where layouts are kept: the registry stand-in's file and the base key
// (RegistryBase of the executable). Each tree or state call reads the file
// afresh, and a save writes it back once at the end, so several windows can
// share it.
class LayoutStore {
 public:
  // Called once for each control whose values could not be saved or
  // restored. The default shows the error box "Registry access error".
  using Report = std::function<void(QWidget* control)>;

  LayoutStore(FileSystem& file_system, std::u16string store_file, std::u16string base_key);

  void SetReport(Report report) { report_ = std::move(report); }
  static void ShowRegistryError(QWidget* control);

  FileSystem& Files() { return file_system_; }
  RegistryStore& Registry() { return registry_; }
  const std::u16string& BaseKey() const { return base_key_; }
  void ReportFailure(QWidget* control) { report_(control); }

 private:
  FileSystem& file_system_;
  RegistryStore registry_;
  std::u16string base_key_;
  Report report_ = &LayoutStore::ShowRegistryError;
};

// The window and every control inside it, children before their parent.
// Windows call these with an empty path.
void SaveControlTree(LayoutStore& store, QWidget* control, const QString& path);
void LoadControlTree(LayoutStore& store, QWidget* control, const QString& path);

// The components a window owns, in the order its ActiveControl value counts
// them: its widgets and actions with an objectName (not one of the toolkit's
// own "qt_..." names), at any depth, sorted by name (equal names in the order
// of children, depth first). Other windows inside it (menus, dialogs) are
// listed but not entered.
QList<QObject*> WindowComponents(QWidget* window);

// One control's values under the key base + path + its stripped name; `path`
// is the chain of its parents' names, ending with "\".
void SaveControlState(LayoutStore& store, QWidget* control, const QString& path);
void LoadControlState(LayoutStore& store, QWidget* control, const QString& path);

}  // namespace glyphwash
