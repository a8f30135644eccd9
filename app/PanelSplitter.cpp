#include "app/PanelSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/DockArea.h"

namespace glyphwash {

PanelSplitter::PanelSplitter(QWidget* panel, int width, QWidget* parent)
    : QWidget(parent), panel_(panel) {
  resize(width, height());
  setCursor(Qt::SplitHCursor);
}

void PanelSplitter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 0, 0, height() - 1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void PanelSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  press_x_ = qRound(event->globalPosition().x());
  press_width_ = panel_->width();
}

void PanelSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  // Both panes keep a usable width.
  constexpr int kMinimum = DockArea::kMinimumPane;
  const int widest = std::max(parentWidget()->width() - width() - kMinimum, kMinimum);
  const int wanted = press_width_ + qRound(event->globalPosition().x()) - press_x_;
  panel_->resize(std::clamp(wanted, kMinimum, widest), panel_->height());
}

void PanelSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

}  // namespace glyphwash
