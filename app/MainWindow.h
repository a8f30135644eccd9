#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppPaths.h"
#include "platform/file_system.h"
#include "renamelist/clash_check.h"
#include "renamelist/listing.h"
#include "renamelist/subst_table.h"
#include "renaming/program_files.h"
#include "renaming/rename_log_file.h"
#include "util/LayoutStore.h"
#include "util/user_message.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QFileSystemWatcher;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace glyphwash {

class DockArea;
class PanelSplitter;
class RenameGrid;
class RenameListModel;
class ShellTree;
class WorkRunner;

// The main window `foMain`: the folder tree on the left, the rename list on
// the right, the bottom bar with "Show only renames", Apply and Rollback.
// It is built with the rename log and the substitution table the program's
// start has loaded (app/window_main.h), `table_path` being the file the
// table was read from (the user's own or the installation's), and lists the selected folder:
// `start_folder` when one is given (absolute, in the tree's form), else the
// one the layout restores.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(const AppPaths& paths, FileSystem& fs, std::unique_ptr<RenameLogFile> log,
             SubstTable table, std::u16string table_path, std::u16string start_folder = {},
             QWidget* parent = nullptr);
  ~MainWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateActions();
  void CreateControls();
  void CreateMenu();
  void AfterConstruction();
  // Selects the start folder in the tree, or tells the user why it cannot.
  bool SelectStartFolder();

  // Where the saved layout of the window and its controls is restored and
  // saved.
  void RestoreLayout();
  void SaveLayout();

  void SaveOnClose();
  void FolderChanged();
  void RenamesOnlyClicked();
  void RunApply();
  // Asks whether to apply the batch without the rows `marked` as clashing.
  bool AgreeToLeaveOut(const std::vector<RowClash>& marked);
  void RunRollback();
  void OpenLog();
  // "About Glyphwash...": the version, the licence, the files in use and
  // where to report problems.
  void ShowAbout();
  void Refresh();
  // An item of "Old names' encoding": the page for the folder shown, which
  // is listed again with it.
  void EncodingChosen(QAction* item);
  // The user's choice for the folder; null for Automatic.
  const CodePage* ChosenPage(const std::u16string& folder) const;
  // The submenu shows the choice for the folder listed; Automatic names the
  // page the listing took, `read_with`, when it took one.
  void ShowEncoding(const CodePage* chosen, const CodePage* read_with);

  // --- the substitution table ---
  // "Edit table...": makes the user's own table where there is none, a copy
  // of the one in use, puts it in use and opens it in the desktop's editor.
  void EditTable();
  // Writes that copy; a message when it could not.
  std::optional<UserMessage> MakeOwnTable();
  // An item of "Use table": the table is read and the folder listed again.
  void TableChosen(QAction* item);
  // Reads the table asked for since the last listing, if any; a table that
  // cannot be read leaves the one in use and gives the message.
  std::optional<UserMessage> ReadRequestedTable();
  // "Use table" and the outside-ASCII mark follow the table in use.
  void TableInUse();
  // "Use table" alone: the item of the table in use checked, "My own table"
  // there while the file is.
  void ShowTableItems();
  // Watches the user's table and its folder, as far as they exist.
  void WatchOwnTable();
  // The user's table changed on disk (its watcher's signals, taken together).
  void OwnTableChanged();

  void SetAvailability(const Availability& availability);
  // While work runs nothing can start a second command: Apply, Rollback and
  // the menus' commands are off, and during a batch the tree and the check
  // box too, so that the folder and its rows stay as the batch found them.
  // The grid takes no edits while Apply is off. `batch` false: a listing.
  void SetBusy(bool busy, bool batch);
  // Runs one listing of the tree's folder.
  void ListSelectedFolder();
  // Checks the rows the listing of `folder` handed to the list for clashes,
  // on the worker, from the `facts` the listing made; Apply waits for it,
  // then takes `availability`.
  void CheckListedRows(const std::u16string& folder, const Availability& availability,
                       std::shared_ptr<const ClashFacts> facts);
  // A close asked for during work takes effect once its command is done and
  // has said what it did.
  void CloseIfAsked();
  // Shows the message, or keeps it until the window is up when it comes
  // while the window is being built.
  void Report(const UserMessage& message);

  const AppPaths paths_;
  // The window's own: the tree, the layout and the log use it on this
  // thread, and never rename through it. A listing, Apply or Rollback on the
  // worker renames and reads folders through one of its own (ForCommand);
  // the log's file calls keep nothing and come from either thread.
  FileSystem& fs_;
  const std::u16string start_folder_;
  LayoutStore layout_;

  SubstTable subst_table_;
  // Where the table in use came from: the choice and the file read.
  TableChoice table_choice_ = TableChoice::InUse;
  std::u16string table_path_;
  // The ASCII table is in use (chosen, or the user's own an unchanged copy
  // of it): new names left outside ASCII are marked.
  bool mark_outside_ascii_ = false;
  // A table to read before the next listing (F5, a choice, an edit), and
  // whether only the watcher asked: a table it finds unreadable just as
  // before is not reported twice.
  std::optional<TableChoice> table_request_;
  bool table_request_watched_ = false;
  std::u16string last_table_failure_;
  QFileSystemWatcher* table_watch_ = nullptr;
  // Takes a change's several signals (the file's, its folder's) together.
  QTimer* table_watch_delay_ = nullptr;
  std::unique_ptr<RenameLogFile> log_;
  std::u16string last_path_;

  WorkRunner* work_ = nullptr;
  // Rows for the next listing to fill on the worker while the list shows its
  // own: those of the listing before, emptied.
  RenameRowStore spare_rows_;
  // The page the user chose for the names of a folder that are not UTF-8,
  // by folder, for the session; a folder not here reads them as its names
  // read best.
  std::map<std::u16string, const CodePage*> chosen_pages_;
  bool relist_pending_ = false;  // the tree or the check box changed during work
  bool close_requested_ = false;

  bool constructing_ = true;
  std::vector<UserMessage> deferred_messages_;

  // Each control's object name, set where it is made, is its key in the
  // stored layout and keeps its spelling; the names here are the code's own.
  RenameListModel* rename_rows_ = nullptr;
  DockArea* client_area_ = nullptr;
  QFrame* tree_panel_ = nullptr;
  ShellTree* tree_ = nullptr;
  PanelSplitter* splitter_ = nullptr;
  RenameGrid* grid_ = nullptr;
  QFrame* toolbar_ = nullptr;
  QCheckBox* renames_only_ = nullptr;
  QPushButton* apply_button_ = nullptr;
  QPushButton* rollback_button_ = nullptr;
  QLabel* clash_note_ = nullptr;

  QAction* apply_action_ = nullptr;
  QAction* rollback_action_ = nullptr;
  QAction* open_log_action_ = nullptr;
  QAction* refresh_action_ = nullptr;
  // The items of "Old names' encoding": Automatic, then one per offered page
  // in OfferedCodePages' order.
  QActionGroup* encoding_items_ = nullptr;
  QAction* automatic_item_ = nullptr;
  std::vector<QAction*> page_items_;
  QAction* edit_table_item_ = nullptr;
  // "Use table": Latin letters, Every script to ASCII, My own table.
  QActionGroup* table_items_ = nullptr;
  QAction* table_default_item_ = nullptr;
  QAction* table_ascii_item_ = nullptr;
  QAction* table_own_item_ = nullptr;
};

}  // namespace glyphwash
