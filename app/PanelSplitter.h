#pragma once

#include <QWidget>

namespace glyphwash {

// A bevelled bar that resizes the panel on its left while it is dragged; the
// panes follow the mouse.
class PanelSplitter : public QWidget {
  Q_OBJECT

 public:
  PanelSplitter(QWidget* panel, int width, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* panel_;
  bool dragging_ = false;
  int press_x_ = 0;
  int press_width_ = 0;
};

}  // namespace glyphwash
