#include "renaming/RenameLog.h"

#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "util/UserMessageBox.h"

namespace glyphwash {

namespace {

constexpr int kItemHeight = 13;
constexpr int kButtonBarHeight = 35;  // below the list
constexpr int kButtonTopInBar = 6;
// The smallest size a restored layout gets: both buttons and a few rows.
constexpr int kMinimumWidth = 340;
constexpr int kMinimumHeight = 120;

// Folder names in alphabetical order, letter case aside.
class FolderItem : public QListWidgetItem {
 public:
  explicit FolderItem(const QString& folder) : QListWidgetItem(folder) {}

  bool operator<(const QListWidgetItem& other) const override {
    const int order = text().compare(other.text(), Qt::CaseInsensitive);
    return order != 0 ? order < 0 : text() < other.text();
  }
};

// Items 13 pixels high, or as high as the text when the font that stands in
// for Tahoma needs more: a folder name is never cut.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(),
            std::max(kItemHeight, option.fontMetrics.height())};
  }
};

}  // namespace

TdlgRenameLog::TdlgRenameLog(RenameLogFile& log, LayoutStore& layout,
                             std::function<void()> records_deleted, QWidget* parent)
    : QDialog(parent, Qt::Tool),
      log_(log),
      layout_(layout),
      records_deleted_(std::move(records_deleted)) {
  setObjectName(QStringLiteral("dlgRenameLog"));
  setWindowTitle(QStringLiteral("Renames log"));
  QFont tahoma;
  tahoma.setFamilies({QStringLiteral("Tahoma")});
  tahoma.setPointSize(8);
  setFont(tahoma);
  resize(452, 262);
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  lbRenameLog = new QListWidget(this);
  lbRenameLog->setObjectName(QStringLiteral("lbRenameLog"));
  lbRenameLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbRenameLog->setSortingEnabled(true);
  lbRenameLog->setUniformItemSizes(true);
  lbRenameLog->setItemDelegate(new FixedHeightDelegate(lbRenameLog));

  btSelectAll = new QPushButton(QStringLiteral("Select all"), this);
  btSelectAll->setObjectName(QStringLiteral("btSelectAll"));
  btSelectAll->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  btDeleteSelected = new QPushButton(QStringLiteral("Delete selected"), this);
  btDeleteSelected->setObjectName(QStringLiteral("btDeleteSelected"));
  btDeleteSelected->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  for (QPushButton* button : {btSelectAll, btDeleteSelected}) button->setAutoDefault(false);

  connect(btSelectAll, &QPushButton::clicked, this, &TdlgRenameLog::btSelectAllClick);
  connect(btDeleteSelected, &QPushButton::clicked, this, &TdlgRenameLog::btDeleteSelectedClick);

  RestoreLayout();
  // The buttons follow the list whenever its items or selection change.
  connect(lbRenameLog, &QListWidget::itemSelectionChanged, this, &TdlgRenameLog::UpdateButtons);
  UpdateButtons();
}

void TdlgRenameLog::RestoreLayout() { LoadControlTree(layout_, this, QString()); }

void TdlgRenameLog::SaveLayout() { SaveControlTree(layout_, this, QString()); }

void TdlgRenameLog::ListFolders() {
  for (const std::u16string& folder : log_.ListFolders()) {
    lbRenameLog->addItem(new FolderItem(QString::fromStdU16String(folder)));
  }
  UpdateButtons();
}

void TdlgRenameLog::UpdateButtons() {
  btSelectAll->setEnabled(lbRenameLog->count() > 0);
  btDeleteSelected->setEnabled(!lbRenameLog->selectedItems().isEmpty());
}

void TdlgRenameLog::btSelectAllClick() { lbRenameLog->selectAll(); }

void TdlgRenameLog::btDeleteSelectedClick() {
  std::vector<int> rows;
  for (int row = 0; row < lbRenameLog->count(); ++row) {
    if (lbRenameLog->item(row)->isSelected()) rows.push_back(row);
  }
  if (rows.empty()) return;
  // A section without lines goes too, so a deleted folder stays deleted.
  for (int row : rows) log_.EraseRecord(lbRenameLog->item(row)->text().toStdU16String());
  if (auto error = log_.Save()) {
    ShowError(this, *error);
    return;
  }
  records_deleted_();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) delete lbRenameLog->takeItem(*row);
  UpdateButtons();
}

void TdlgRenameLog::FormClose() { SaveLayout(); }

void TdlgRenameLog::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TdlgRenameLog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int bar_top = height() - kButtonBarHeight;
  lbRenameLog->setGeometry(0, 0, width(), bar_top);
  btSelectAll->setGeometry(8, bar_top + kButtonTopInBar, 137, 25);
  btDeleteSelected->setGeometry(160, bar_top + kButtonTopInBar, 165, 25);
}

}  // namespace glyphwash
