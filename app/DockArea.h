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
  // What a docked panel leaves beside or above it at least, and the
  // narrowest the left panel gets: enough for a few rows and a name or two
  // in each pane.
  static constexpr int kMinimumPane = 100;

  explicit DockArea(QWidget* parent = nullptr);

  void Dock(QWidget* bottom, QWidget* left, QWidget* splitter, QWidget* client);

  // Sizes the docked panels (restored ones may be absurd) so that in an area
  // of `size` the left panel, the client and the space above the bottom
  // panel each keep kMinimumPane, and the bottom panel keeps the height it
  // was docked with (its controls') where the area leaves room for it.
  void FitDocked(QSize size);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Align();

  QWidget* bottom_ = nullptr;
  QWidget* left_ = nullptr;
  QWidget* splitter_ = nullptr;
  QWidget* client_ = nullptr;
  int bottom_height_ = 0;  // as docked
  bool aligning_ = false;
};

}  // namespace glyphwash
