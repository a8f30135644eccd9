#include "renaming/RenameLogDialog.h"

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/number_text.h"
#include "renaming/move_record.h"
#include "util/CursorGuard.h"
#include "util/InterfaceFont.h"
#include "util/NameOrder.h"
#include "util/QtTranslation.h"
#include "util/UserMessageBox.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

constexpr int kItemHeight = 13;
constexpr int kButtonBarHeight = 35;  // below the list
constexpr int kButtonTopInBar = 6;
// Close sits at the right, the other buttons where the dialog was designed
// with them, at the left.
constexpr int kCloseButtonWidth = 90;
constexpr int kButtonMargin = 8;
constexpr int kDeleteButtonRight = 160 + 165;
// The smallest size a restored layout gets: the three buttons side by side
// and a few rows.
constexpr int kMinimumWidth =
    kDeleteButtonRight + kButtonMargin + kCloseButtonWidth + kButtonMargin;
constexpr int kMinimumHeight = 120;

// A tooltip names this many renames of a record, and "..." for the rest.
constexpr std::size_t kTipRenames = 5;
// A name of a hand-edited log can be of any length; a tooltip shows the
// beginning and the end of one longer than this.
constexpr std::size_t kTipNameUnits = 120;

std::u16string TipName(std::u16string_view name) {
  std::u16string shown = EscapeForDisplay(name);
  if (shown.size() > kTipNameUnits) {
    shown = shown.substr(0, kTipNameUnits / 2) + u"\u2026" +
            shown.substr(shown.size() - kTipNameUnits / 2);
  }
  return shown;
}

// "12 renames", then the first of them as "old -> new" (names escaped, so
// that a line break in a name cannot pass for a rename of its own). A line
// that names no rename is not counted. Plain text, whatever the names hold:
// a first line of words is never read as markup.
QString RecordTip(const std::vector<LogEntry>& entries) {
  std::size_t renames = 0;
  std::u16string lines;
  for (const LogEntry& entry : entries) {
    if (!entry.is_rename) continue;
    if (++renames <= kTipRenames) {
      lines += u"\n" + TipName(entry.old_name) + u" -> " + TipName(entry.new_name);
    } else if (renames == kTipRenames + 1) {
      lines += u"\n...";
    }
  }
  std::u16string tip =
      // TRANSLATORS: the first line of a folder's tooltip in the log dialog; its renames follow.
      renames == 0 ? Tr("No renames")
                   : Filled(TrN("%1 rename", "%1 renames", renames), {DecimalText(renames)});
  return QString::fromStdU16String(tip + lines);
}

// Folder names in the order of every list of names (NameLess), each with a
// tooltip on its record, made from the log in memory the first time it is
// asked for.
class FolderItem : public QListWidgetItem {
 public:
  static constexpr int kType = QListWidgetItem::UserType;

  FolderItem(const QString& folder, const RenameLogFile& log)
      : QListWidgetItem(folder, nullptr, kType), log_(log) {}

  bool operator<(const QListWidgetItem& other) const override {
    return NameLess(text(), other.text());
  }

  QVariant data(int role) const override {
    if (role != Qt::ToolTipRole) return QListWidgetItem::data(role);
    if (!tip_) tip_ = RecordTip(log_.ReadRecord(text().toStdU16String()));
    return *tip_;
  }

  void setData(int role, const QVariant& value) override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) ForgetTip();
    QListWidgetItem::setData(role, value);
  }

  void ForgetTip() { tip_.reset(); }

 private:
  const RenameLogFile& log_;
  mutable std::optional<QString> tip_;
};

// Items 13 pixels high, or as high as the text when the desktop's font
// needs more: a folder name is never cut.
//
// A hand-edited log can hold a "folder" of megabytes. Laying out such a text
// for every size query and paint took seconds each, so a name longer than
// any real path is shown with its middle left out; the item keeps the whole
// name, which is what a deletion erases.
class FolderDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(),
            std::max(kItemHeight, option.fontMetrics.height())};
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.size() > kShownUnits) {
      option->text =
          option->text.left(kShownUnits / 2) + QChar(0x2026) + option->text.right(kShownUnits / 2);
    }
  }

 private:
  // Twice PATH_MAX: every path the system can name is shown whole.
  static constexpr qsizetype kShownUnits = 8192;
};

}  // namespace

RenameLogDialog::RenameLogDialog(RenameLogFile& log, LayoutStore& layout,
                                 std::function<void()> records_deleted, QWidget* parent)
    : QDialog(parent, Qt::Tool),
      log_(log),
      layout_(layout),
      records_deleted_(std::move(records_deleted)) {
  setObjectName(QStringLiteral("dlgRenameLog"));
  // TRANSLATORS: the log dialog's caption.
  setWindowTitle(QTr("Renames log"));
  UseInterfaceFont(this, "Tahoma", 8);
  resize(452, 262);
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("lbRenameLog"));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSortingEnabled(true);
  list_->setUniformItemSizes(true);
  list_->setItemDelegate(new FolderDelegate(list_));

  // TRANSLATORS: the log dialog's buttons; the "&" unique among the three.
  select_all_button_ = new QPushButton(QTr("&Select all"), this);
  select_all_button_->setObjectName(QStringLiteral("btSelectAll"));
  select_all_button_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  // TRANSLATORS: a button: deletes the selected folders' records.
  delete_button_ = new QPushButton(QTr("&Delete selected"), this);
  delete_button_->setObjectName(QStringLiteral("btDeleteSelected"));
  delete_button_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  // TRANSLATORS: a button: closes the dialog.
  close_button_ = new QPushButton(QTrC("button", "&Close"), this);
  close_button_->setObjectName(QStringLiteral("btClose"));
  close_button_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  for (QPushButton* button : {select_all_button_, delete_button_, close_button_}) {
    button->setAutoDefault(false);
  }

  connect(select_all_button_, &QPushButton::clicked, this, &RenameLogDialog::SelectAll);
  connect(delete_button_, &QPushButton::clicked, this, &RenameLogDialog::DeleteSelected);
  connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);

  // A stick mounted at another path since: its record can follow it.
  // TRANSLATORS: the context menu's item on a folder of the log dialog.
  move_record_action_ = new QAction(QTr("Move record to folder..."), list_);
  move_record_action_->setObjectName(QStringLiteral("acMoveRecord"));
  list_->addAction(move_record_action_);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(move_record_action_, &QAction::triggered, this, &RenameLogDialog::MoveSelectedRecord);
  choose_folder_ = [this](const std::u16string& gone) {
    return QFileDialog::getExistingDirectory(
               // TRANSLATORS: the caption of the folder chooser: %1 is the folder that no longer
               // exists.
               this, QTr("Where is %1 now?").arg(QString::fromStdU16String(gone)))
        .toStdU16String();
  };

  RestoreLayout();
  // The buttons follow the list whenever its items or selection change.
  connect(list_, &QListWidget::itemSelectionChanged, this, &RenameLogDialog::UpdateButtons);
  UpdateButtons();
}

void RenameLogDialog::RestoreLayout() { LoadControlTree(layout_, this, QString()); }

void RenameLogDialog::SaveLayout() { SaveControlTree(layout_, this, QString()); }

void RenameLogDialog::ListFolders() {
  // Out of the way first: the list sorts what it holds.
  delete empty_line_;
  empty_line_ = nullptr;
  for (const std::u16string& folder : log_.ListFolders()) {
    shown_records_[folder] = log_.RecordFingerprint(folder);
    list_->addItem(new FolderItem(QString::fromStdU16String(folder), log_));
  }
  ShowWhetherEmpty();
  UpdateButtons();
}

int RenameLogDialog::FolderCount() const { return list_->count() - (empty_line_ ? 1 : 0); }

void RenameLogDialog::ShowWhetherEmpty() {
  if (FolderCount() > 0) {
    delete empty_line_;
    empty_line_ = nullptr;
  } else if (empty_line_ == nullptr) {
    // TRANSLATORS: the log dialog's only line when the log has no record.
    empty_line_ = new QListWidgetItem(QTr("No renames are recorded."));
    // Shown greyed; it can be neither selected nor deleted.
    empty_line_->setFlags(Qt::NoItemFlags);
    list_->addItem(empty_line_);
  }
}

void RenameLogDialog::ForgetTips() {
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->type() == FolderItem::kType) {
      static_cast<FolderItem*>(list_->item(row))->ForgetTip();
    }
  }
}

void RenameLogDialog::UpdateButtons() {
  select_all_button_->setEnabled(FolderCount() > 0);
  delete_button_->setEnabled(!list_->selectedItems().isEmpty());
  move_record_action_->setEnabled(!MovableSelection().empty());
}

std::u16string RenameLogDialog::MovableSelection() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.size() != 1) return {};
  const std::u16string folder = selected.front()->text().toStdU16String();
  if (!log_.HasRecord(folder) || log_.Files().Exists(folder)) return {};
  return folder;
}

void RenameLogDialog::MoveSelectedRecord() {
  const std::u16string gone = MovableSelection();
  if (gone.empty()) return;
  const std::u16string target = choose_folder_(gone);
  if (target.empty()) return;
  std::vector<UserMessage> messages;
  {
    CursorGuard hourglass;
    messages = MoveRecord(gone, target, log_, log_.Files());
  }
  ForgetTips();  // the log was read again under its lock
  if (!messages.empty()) {
    ShowUserMessages(this, messages);
    return;
  }
  records_deleted_();  // the main window's folder may have a record now
  QListWidgetItem* item = list_->selectedItems().front();
  shown_records_[target] = log_.RecordFingerprint(target);
  item->setText(QString::fromStdU16String(target));
  list_->sortItems();
  UpdateButtons();
}

void RenameLogDialog::SelectAll() { list_->selectAll(); }

void RenameLogDialog::DeleteSelected() {
  std::vector<int> rows;
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->isSelected()) rows.push_back(row);
  }
  if (rows.empty()) return;
  // Asked before the log is locked, so that no other program waits on the
  // answer.
  std::vector<std::u16string> folders;
  for (int row : rows) folders.push_back(list_->item(row)->text().toStdU16String());
  if (!AskUserQuestion(this, DeleteRecordsQuestion(folders))) return;
  std::vector<int> deleted;
  std::vector<std::u16string> changed;  // folders whose record another program changed
  {
    CursorGuard hourglass;
    // On the file as it is now, under its lock.
    const Result<std::unique_ptr<FileLock>> hold = log_.Acquire(RenameLogFile::kLockWait);
    ForgetTips();
    if (!hold.ok()) {
      records_deleted_();  // what was read may tell Rollback otherwise
      ShowError(this, hold.message());
      return;
    }
    for (int row : rows) {
      const std::u16string folder = list_->item(row)->text().toStdU16String();
      // A record gone meanwhile is as good as deleted.
      if (log_.HasRecord(folder) && log_.RecordFingerprint(folder) != shown_records_[folder]) {
        changed.push_back(folder);
        continue;
      }
      // A section without lines goes too, so a deleted folder stays deleted.
      log_.EraseRecord(folder);
      deleted.push_back(row);
    }
    if (const Status saved = log_.Save(); !saved.ok()) {
      // Back to what the file holds; a file that cannot be read any more
      // keeps what memory had, and the save's message says enough.
      log_.Load().IgnoreError();
      ShowError(this, saved.message());
      return;
    }
  }
  records_deleted_();
  for (auto row = deleted.rbegin(); row != deleted.rend(); ++row) {
    delete list_->takeItem(*row);
  }
  ShowWhetherEmpty();
  UpdateButtons();
  if (!changed.empty()) ShowUserMessage(this, RecordsKeptMessage(changed));
}

void RenameLogDialog::SaveOnClose() { SaveLayout(); }

void RenameLogDialog::done(int result) {
  SaveOnClose();
  QDialog::done(result);
}

void RenameLogDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int bar_top = height() - kButtonBarHeight;
  list_->setGeometry(0, 0, width(), bar_top);
  select_all_button_->setGeometry(8, bar_top + kButtonTopInBar, 137, 25);
  delete_button_->setGeometry(160, bar_top + kButtonTopInBar, 165, 25);
  close_button_->setGeometry(width() - kButtonMargin - kCloseButtonWidth, bar_top + kButtonTopInBar,
                             kCloseButtonWidth, 25);
}

}  // namespace glyphwash
