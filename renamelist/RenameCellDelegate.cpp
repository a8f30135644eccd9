#include "renamelist/RenameCellDelegate.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "renamelist/RenameGrid.h"

namespace glyphwash {

RenameCellDelegate::RenameCellDelegate(RenameGrid& grid)
    : QStyledItemDelegate(&grid), grid_(grid) {}

void RenameCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  grid_.vlRenameListDrawCell(*painter, index.column(), index.row() + 1, option.rect,
                             grid_.IsCellSelected(index));
}

QWidget* RenameCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setFrame(false);
    grid_.EditorOpened(*line, index);
  }
  return editor;
}

// The view makes the delegate the editor's event filter, so the grid's key
// handling sees each key before the editor and before the toolkit's own
// Enter, Escape and Tab handling.
bool RenameCellDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      grid_.EditorKeyPressed(*static_cast<QKeyEvent*>(event))) {
    return true;
  }
  // The toolkit closes the editor when it loses the focus. Losing it to
  // another window is no end of editing: the editor stays open with its text
  // and has the focus again when the window is activated again. (Each change
  // is already stored in the row, so nothing waits to be committed.)
  if (event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
    return false;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace glyphwash
