#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "renaming/rename_log_file.h"
#include "util/LayoutStore.h"

class QAction;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace glyphwash {

// The log dialog `dlgRenameLog`: the folders that have sections in the
// rename log, whose records the user can delete -- to give up a batch that
// cannot be rolled back, or to make Apply available again. Each folder's
// tooltip tells how many renames its record holds and the first of them; an
// empty log shows a line that says so.
class RenameLogDialog : public QDialog {
  Q_OBJECT

 public:
  // `records_deleted` runs as soon as deleted records are saved, so that the
  // main window can update Rollback at once.
  RenameLogDialog(RenameLogFile& log, LayoutStore& layout, std::function<void()> records_deleted,
                  QWidget* parent = nullptr);

  // Fills the list with the log's folder names, or the line that says there
  // are none.
  void ListFolders();

  void done(int result) override;

  // Asks where the record of the vanished folder `gone` belongs now; empty
  // when the user cancels. By default a folder chooser; tests answer it.
  using FolderChooser = std::function<std::u16string(const std::u16string& gone)>;
  void SetFolderChooser(FolderChooser choose) { choose_folder_ = std::move(choose); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateButtons();
  // The listed folders, the line of an empty log left out.
  int FolderCount() const;
  // Shows the line of an empty log when no folder is left, and drops it when
  // there are folders.
  void ShowWhetherEmpty();
  // The log was read again: each tooltip is made anew from what it holds.
  void ForgetTips();
  void SelectAll();
  void DeleteSelected();
  void MoveSelectedRecord();
  // The one selected folder whose record may move: it has lines and the
  // folder is gone. Empty otherwise.
  std::u16string MovableSelection() const;
  void SaveOnClose();

  // Where the saved layout of the dialog is restored (after construction,
  // before the list is filled) and saved (on close).
  void RestoreLayout();
  void SaveLayout();

  RenameLogFile& log_;
  // Each listed folder's record as the list shows it, so that Delete never
  // drops a record another window has changed since.
  std::map<std::u16string, std::uint64_t> shown_records_;
  LayoutStore& layout_;
  std::function<void()> records_deleted_;
  // The controls' object names, set where they are made, are keys of the
  // stored layout and keep their spelling.
  QListWidget* list_;
  QPushButton* select_all_button_;
  QPushButton* delete_button_;
  QPushButton* close_button_;
  // "No renames are recorded.", while the list has no folder; not selectable.
  QListWidgetItem* empty_line_ = nullptr;
  // In the list's context menu, so that the dialog's layout stays as it is.
  QAction* move_record_action_;
  FolderChooser choose_folder_;
};

}  // namespace glyphwash
