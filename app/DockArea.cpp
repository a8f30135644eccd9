/*
 * Lays out four widgets from the current sizes of two of them. Dock stores them and places them
 * once; later resizes of the area or of either docked panel lead back to Align. FitDocked only
 * bounds the two panel sizes that Align reads.
 */
#include "app/DockArea.h"

#include <QEvent>
#include <algorithm>

namespace glyphwash {

DockArea::DockArea(QWidget* parent) : QWidget(parent) {}

void DockArea::Dock(QWidget* bottom, QWidget* left, QWidget* splitter, QWidget* client) {
  bottom_ = bottom;
  left_ = left;
  splitter_ = splitter;
  client_ = client;
  bottom_height_ = bottom->height();
  bottom_->installEventFilter(this);
  left_->installEventFilter(this);
  Align();
}

void DockArea::FitDocked(QSize size) {
  if (!client_) return;
  // The outer max keeps the bounds in the order std::clamp requires: a width of 150 gives 100, not
  // 48, with a splitter of 2.
  const int widest = std::max(size.width() - splitter_->width() - kMinimumPane, kMinimumPane);
  left_->resize(std::clamp(left_->width(), kMinimumPane, widest), left_->height());
  const int highest = std::max(size.height() - kMinimumPane, 0);
  // With a height of 120 and a docked height of 39, both bounds become 20.
  const int lowest = std::min(bottom_height_, highest);
  bottom_->resize(bottom_->width(), std::clamp(bottom_->height(), lowest, highest));
}

void DockArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Align();
}

bool DockArea::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && (watched == bottom_ || watched == left_)) Align();
  return QWidget::eventFilter(watched, event);
}

void DockArea::Align() {
  // The setGeometry calls below can resize the watched panels and re-enter through eventFilter;
  // the flag stops that. A null client_ means Dock has not run.
  if (aligning_ || !client_) return;
  aligning_ = true;
  const int width = this->width();
  // Docked panels keep their size even when the area is smaller for a moment
  // (before the window is shown), so the designed size survives.
  const int bottom_height = bottom_->height();
  const int above = std::max(height() - bottom_height, 0);
  bottom_->setGeometry(0, above, width, bottom_height);
  const int left_width = left_->width();
  left_->setGeometry(0, 0, left_width, above);
  const int splitter_width = splitter_->width();
  splitter_->setGeometry(left_width, 0, splitter_width, above);
  const int client_left = left_width + splitter_width;
  client_->setGeometry(client_left, 0, std::max(width - client_left, 0), above);
  aligning_ = false;
}

}  // namespace glyphwash
