#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <cstdlib>
#include <utility>
#include <vector>

#include "renamelist/RenameGrid.h"
#include "renamelist/RenameListModel.h"
#include "tests/support/paint_spy.h"
#include "tests/support/ui_helpers.h"
#include "util/colour_contrast.h"
#include "util/encoded_name.h"

namespace glyphwash {

// For QCOMPARE's messages.
char* toString(const RgbColor& c) {
  return QTest::toString(QStringLiteral("(%1, %2, %3)").arg(c.red).arg(c.green).arg(c.blue));
}

namespace {

using testing::kSafetyNetMs;
using testing::PaintSpy;
using testing::ShowActive;

RgbColor Rgb(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

// A colour scheme as the desktop sets it: every group alike.
QPalette Scheme(QColor window, QColor window_text, QColor base, QColor text, QColor button,
                QColor button_text, QColor highlight, QColor highlighted_text) {
  QPalette palette(button, window);
  palette.setColor(QPalette::WindowText, window_text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::ButtonText, button_text);
  palette.setColor(QPalette::Highlight, highlight);
  palette.setColor(QPalette::HighlightedText, highlighted_text);
  return palette;
}

// Breeze's light and dark colour schemes.
QPalette LightScheme() {
  return Scheme({239, 240, 241}, {35, 38, 41}, {252, 252, 252}, {35, 38, 41}, {239, 240, 241},
                {35, 38, 41}, {61, 174, 233}, {252, 252, 252});
}
QPalette DarkScheme() {
  return Scheme({49, 54, 59}, {239, 240, 241}, {35, 38, 41}, {239, 240, 241}, {49, 54, 59},
                {239, 240, 241}, {61, 174, 233}, {239, 240, 241});
}

QPalette SchemeNamed(const QString& name) { return name == "dark" ? DarkScheme() : LightScheme(); }

// Rows of every kind: unchanged, changed, and two that propose one name (the
// second is refused: the first takes it).
enum Row { kUnchanged = 1, kChanged = 2, kTaker = 3, kRefused = 4 };  // grid rows

// The grid on the rows above, in a window with another control to take the
// focus, under the given application palette.
class ColourWindow {
 public:
  explicit ColourWindow(const QPalette& palette) : model(NameComparison::Exact) {
    QApplication::setPalette(palette);
    model.Rebuild([](RenameRowStore& rows) {
      const std::vector<std::pair<std::u16string, std::u16string>> names = {
          {u"Lake.txt", u"Lake.txt"},
          {u"TÉL.txt", u"TEL.txt"},
          {u"café.txt", u"cafe.txt"},
          {u"cafè.txt", u"cafe.txt"}};
      for (const auto& [old_name, new_name] : names) {
        QVERIFY(rows.Add({EncodeName(old_name), new_name, EntryKind::File}).ok());
      }
    });
    model.SetClashCheck(true);
    grid = new RenameGrid(model, &window);
    grid->setGeometry(0, 0, 571, 300);
    other = new QLineEdit(&window);
    other->setGeometry(0, 310, 200, 24);
    window.resize(571, 340);
  }
  ~ColourWindow() { QApplication::setPalette(QPalette()); }

  bool Show() {
    if (!ShowActive(window)) return false;
    grid->setFocus();
    return grid->hasFocus();
  }

  // A cell (grid row 0: the title row) in the grid's own coordinates.
  QRect Cell(int column, int row) const {
    if (row == 0) {
      const QHeaderView& title = *grid->horizontalHeader();
      return QRect(title.sectionViewportPosition(column), 0, title.sectionSize(column),
                   title.height())
          .translated(title.pos())
          .adjusted(0, 0, -2, -2);  // without its grid lines
    }
    return grid->visualRect(model.index(row - 1, column)).translated(grid->viewport()->pos());
  }

  // The grid as drawn with `row` selected (0: none, the focus elsewhere).
  QImage Shot(int row) {
    if (row == 0) {
      other->setFocus();
    } else {
      grid->setFocus();
      grid->SetCurrentGridRow(row);
    }
    return grid->grab().toImage();
  }

  RenameListModel model;
  QWidget window;
  RenameGrid* grid = nullptr;
  QLineEdit* other = nullptr;
};

// The cell's background, read at its right end where no text reaches.
RgbColor Background(const QImage& image, const QRect& cell) {
  return Rgb(image.pixelColor(cell.right() - 4, cell.center().y()));
}

bool Near(const QColor& pixel, RgbColor colour, int tolerance) {
  return std::abs(pixel.red() - colour.red) <= tolerance &&
         std::abs(pixel.green() - colour.green) <= tolerance &&
         std::abs(pixel.blue() - colour.blue) <= tolerance;
}

// How many pixels of `area` have (nearly) the colour.
int PixelsOf(const QImage& image, const QRect& area, RgbColor colour, int tolerance = 24) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (Near(image.pixelColor(x, y), colour, tolerance)) ++count;
    }
  }
  return count;
}

// The part of a cell where the warning sign stands, before the name.
QRect SignArea(const QRect& cell) { return QRect(cell.left() + 3, cell.top() + 1, 16, 16); }

// Pixels of the sign: far from the cell's background and from its text, and
// from every shade between them that the text's smoothing makes.
int SignPixels(const QImage& image, const QRect& cell, const CellLook& look) {
  const QRect area = SignArea(cell) & cell.adjusted(0, 0, -1, -1);
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      bool between = false;
      for (int step = 0; step <= 16 && !between; ++step) {
        const auto mix = [step](int from, int to) { return from + (to - from) * step / 16; };
        between = Near(pixel,
                       {mix(look.background.red, look.text_color.red),
                        mix(look.background.green, look.text_color.green),
                        mix(look.background.blue, look.text_color.blue)},
                       28);
      }
      if (!between) ++count;
    }
  }
  return count;
}

struct Kind {
  const char* name;
  int column;
  int row;  // grid row
};

// Every kind of cell the list draws.
const Kind kKinds[] = {
    {"title, old name", 0, 0},
    {"title, new name", 1, 0},
    {"unchanged, old name", 0, kUnchanged},
    {"unchanged, new name", 1, kUnchanged},
    {"changed, old name", 0, kChanged},
    {"changed, new name", 1, kChanged},
    {"refused, old name", 0, kRefused},
    {"refused, new name", 1, kRefused},
};

}  // namespace

class RenameGridColoursTest : public QObject {
  Q_OBJECT

 private slots:
  // Each kind of cell on each palette, selected and not: it is drawn with the
  // colours the grid gives it, and its text reads on its background.
  void everyTextReadsOnItsBackground_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selected");
    for (const char* scheme : {"light", "dark"}) {
      for (const Kind& kind : kKinds) {
        for (bool selected : {false, true}) {
          if (kind.row == 0 && selected) continue;  // the title row is never selected
          QTest::addRow("%s: %s%s", scheme, kind.name, selected ? ", selected" : "")
              << QString(scheme) << kind.column << kind.row << selected;
        }
      }
    }
  }

  void everyTextReadsOnItsBackground() {
    QFETCH(QString, scheme);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, selected);
    ColourWindow t(SchemeNamed(scheme));
    QVERIFY(t.Show());
    const QImage shot = t.Shot(selected ? row : 0);
    const CellLook look = t.grid->LookOf(column, row, selected);
    const QRect cell = t.Cell(column, row);
    QCOMPARE(Background(shot, cell), look.background);
    QVERIFY(!look.text.isEmpty());
    // The text itself is drawn in that colour.
    const QRect text_area = cell.adjusted(look.warning ? 22 : 0, 0, 0, 0);
    QVERIFY2(PixelsOf(shot, text_area, look.text_color) > 10, qPrintable(scheme));
    // On a light palette the list keeps its designed colours exactly, and
    // one of them, white on the selected row's darkened money green, reads
    // 3.98:1: that cell is held to its design, every other to 4.5:1.
    const bool designed_exception =
        scheme == "light" && look.background == RgbColor{115, 132, 115};
    const double needed = designed_exception ? 3.9 : kReadableContrast;
    QVERIFY2(ContrastRatio(look.text_color, look.background) >= needed,
             qPrintable(QString::number(ContrastRatio(look.text_color, look.background))));
  }

  // On a light palette the list keeps its own colours, whatever the palette's
  // base and text are.
  void aLightPaletteKeepsTheListsOwnColours() {
    ColourWindow t(LightScheme());
    QVERIFY(t.Show());
    const RgbColor white{255, 255, 255};
    const RgbColor black{0, 0, 0};
    const RgbColor highlight = Rgb(LightScheme().color(QPalette::Highlight));
    const RgbColor button_face = Rgb(LightScheme().color(QPalette::Button));

    QImage shot = t.Shot(0);
    QCOMPARE(Background(shot, t.Cell(0, 0)), button_face);
    QVERIFY(PixelsOf(shot, t.Cell(0, 0), black) > 10);
    QCOMPARE(Background(shot, t.Cell(0, kUnchanged)), white);
    QVERIFY(PixelsOf(shot, t.Cell(0, kUnchanged), black) > 10);
    QCOMPARE(Background(shot, t.Cell(0, kChanged)), (RgbColor{192, 220, 192}));
    QVERIFY(PixelsOf(shot, t.Cell(0, kChanged), black) > 10);
    QCOMPARE(Background(shot, t.Cell(1, kChanged)), white);

    shot = t.Shot(kChanged);
    QCOMPARE(Background(shot, t.Cell(0, kChanged)), (RgbColor{115, 132, 115}));
    QVERIFY(PixelsOf(shot, t.Cell(0, kChanged), white) > 10);
    QCOMPARE(Background(shot, t.Cell(1, kChanged)), highlight);
    QVERIFY(PixelsOf(shot, t.Cell(1, kChanged), black) > 10);
  }

  // On a dark palette the list is drawn with the palette's colours; a
  // changed old name is green and a refused new name red, as light as reads.
  void aDarkPaletteGivesTheListItsColours() {
    const QPalette dark = DarkScheme();
    ColourWindow t(dark);
    QVERIFY(t.Show());
    const ListColours& c = t.grid->Colours();
    QVERIFY(c.dark);
    QCOMPARE(c.base, Rgb(dark.color(QPalette::Base)));
    QCOMPARE(c.text, Rgb(dark.color(QPalette::Text)));
    QCOMPARE(c.title, Rgb(dark.color(QPalette::Button)));
    QCOMPARE(c.title_text, Rgb(dark.color(QPalette::ButtonText)));
    QCOMPARE(c.highlight, Rgb(dark.color(QPalette::Highlight)));
    // The scheme's light text on its bright highlight reads only 2.2:1.
    QCOMPARE(c.highlighted_text, (RgbColor{0, 0, 0}));
    QVERIFY(c.changed.green > c.changed.red + 60 && c.changed.green > c.changed.blue + 60);
    QVERIFY(c.refused.red > c.refused.green + 60 && c.refused.red > c.refused.blue + 60);

    const QImage shot = t.Shot(0);
    // The header's text is the palette's button text, on its button face.
    QCOMPARE(Background(shot, t.Cell(1, 0)), c.title);
    QVERIFY(PixelsOf(shot, t.Cell(1, 0), c.title_text) > 10);
    QCOMPARE(PixelsOf(shot, t.Cell(1, 0), {0, 0, 0}, 40), 0);
    // No white block: below the rows too, the base.
    const QRect below(10, t.Cell(0, kRefused).bottom() + 20, 500, 20);
    QCOMPARE(PixelsOf(shot, below, c.base, 0), below.width() * below.height());
    QVERIFY(PixelsOf(shot, t.Cell(0, kChanged), c.changed) > 10);
    QCOMPARE(PixelsOf(shot, t.Cell(0, kUnchanged), c.changed, 40), 0);
  }

  // A refused row's new name has a colour and a sign a changed row's has not,
  // while the name itself stays what is edited and applied.
  void aRefusedNewNameIsMarked_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("selected");
    for (const char* scheme : {"light", "dark"}) {
      QTest::addRow("%s", scheme) << QString(scheme) << false;
      QTest::addRow("%s, selected", scheme) << QString(scheme) << true;
    }
  }

  void aRefusedNewNameIsMarked() {
    QFETCH(QString, scheme);
    QFETCH(bool, selected);
    ColourWindow t(SchemeNamed(scheme));
    QVERIFY(t.Show());
    QVERIFY(t.model.Clashes().Find(kRefused - 1) != nullptr);
    QCOMPARE(t.model.Clashes().clashes.size(), std::size_t{1});
    QCOMPARE(t.model.index(kRefused - 1, 1).data().toString(), QStringLiteral("cafe.txt"));

    const CellLook refused = t.grid->LookOf(1, kRefused, selected);
    const CellLook changed = t.grid->LookOf(1, kTaker, selected);
    QVERIFY(refused.warning);
    QVERIFY(!changed.warning);
    QCOMPARE(refused.text, changed.text);
    QVERIFY(refused.text_color != changed.text_color || refused.background != changed.background);

    const QImage refused_shot = t.Shot(selected ? kRefused : 0);
    const QRect refused_cell = t.Cell(1, kRefused);
    QCOMPARE(Background(refused_shot, refused_cell), refused.background);
    QVERIFY(PixelsOf(refused_shot, refused_cell.adjusted(22, 0, 0, 0), refused.text_color) > 10);
    QVERIFY2(SignArea(refused_cell).intersects(refused_cell), "the sign fits the cell");
    QVERIFY(SignPixels(refused_shot, refused_cell, refused) > 20);

    const QImage changed_shot = t.Shot(selected ? kTaker : 0);
    const QRect changed_cell = t.Cell(1, kTaker);
    QCOMPARE(Background(changed_shot, changed_cell), changed.background);
    QCOMPARE(SignPixels(changed_shot, changed_cell, changed), 0);
    QCOMPARE(PixelsOf(changed_shot, changed_cell, refused.text_color, 40), 0);
  }

  // A check that finds the rows clean (here: switched off, as when Apply is
  // no longer available) takes the mark away from the shown list.
  void theMarkGoesWhenTheRowsAreFoundClean() {
    ColourWindow t(DarkScheme());
    QVERIFY(t.Show());
    t.other->setFocus();
    const QRect refused = t.grid->visualRect(t.model.index(kRefused - 1, 1));
    // What showing and the focus change left to paint is painted first.
    QCoreApplication::sendPostedEvents(&t.window, QEvent::UpdateRequest);
    PaintSpy spy(t.grid->viewport());
    t.model.SetClashCheck(false);
    QTRY_VERIFY_WITH_TIMEOUT(spy.painted.intersects(refused), kSafetyNetMs);
    const CellLook look = t.grid->LookOf(1, kRefused, false);
    QVERIFY(!look.warning);
    QCOMPARE(look.text_color, t.grid->Colours().text);
    QCOMPARE(SignPixels(t.grid->grab().toImage(), t.Cell(1, kRefused), look), 0);
  }

  // The desktop switching schemes while the list is shown.
  void theListFollowsAPaletteChange() {
    ColourWindow t(LightScheme());
    QVERIFY(t.Show());
    t.other->setFocus();
    const QRect cell = t.Cell(0, kUnchanged);
    const QRect title = t.Cell(1, 0);
    QCOMPARE(Background(t.grid->grab().toImage(), cell), (RgbColor{255, 255, 255}));

    QApplication::setPalette(DarkScheme());
    QTRY_VERIFY_WITH_TIMEOUT(t.grid->Colours().dark, kSafetyNetMs);
    const RgbColor base = Rgb(DarkScheme().color(QPalette::Base));
    QImage shot = t.grid->grab().toImage();
    QCOMPARE(Background(shot, cell), base);
    QVERIFY(PixelsOf(shot, title, Rgb(DarkScheme().color(QPalette::ButtonText))) > 10);

    QApplication::setPalette(LightScheme());
    QTRY_VERIFY_WITH_TIMEOUT(!t.grid->Colours().dark, kSafetyNetMs);
    shot = t.grid->grab().toImage();
    QCOMPARE(Background(shot, cell), (RgbColor{255, 255, 255}));
    QVERIFY(PixelsOf(shot, title, {0, 0, 0}) > 10);
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::RenameGridColoursTest)
#include "rename_grid_colours_test.moc"
