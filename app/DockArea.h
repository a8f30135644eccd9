#pragma once

#include <QWidget>

namespace glyphwash {

// The main window's client area, laid out as designed: a panel docked to the
// bottom edge keeps its height, a panel docked to the left edge keeps its
// width, the splitter sits to the right of that panel and the client control
// fills the rest. Resizing a docked panel (the splitter, a restored layout)
// moves everything else along.
class DockArea : public QWidget {
  Q_OBJECT

 public:
  explicit DockArea(QWidget* parent = nullptr);

  void Dock(QWidget* bottom, QWidget* left, QWidget* splitter, QWidget* client);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Align();

  QWidget* bottom_ = nullptr;
  QWidget* left_ = nullptr;
  QWidget* splitter_ = nullptr;
  QWidget* client_ = nullptr;
  bool aligning_ = false;
};

}  // namespace glyphwash
