#pragma once

#include <QStyledItemDelegate>

namespace glyphwash {

class RenameGrid;

// Hands the rename grid's cells to the grid's own drawing and the cell
// editor's keys to the grid's key handling before the editor sees them.
class RenameCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit RenameCellDelegate(RenameGrid& grid);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  RenameGrid& grid_;
};

}  // namespace glyphwash
