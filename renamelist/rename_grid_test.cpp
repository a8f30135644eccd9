/*
 * Tests the two-column rename list by driving a real window: keys, clicks, input-method text and
 * focus changes go in, and the mode, editor, stored new names and drawn pixels are checked.
 * GridWindow puts a model, the grid on it and a second control into one window, and every test
 * that needs a grid builds its own. Show() has to succeed before keys are pressed, since they go
 * to the focused control. Model rows count from 0 and grid rows from 1, because grid row 0 is the
 * title.
 */
#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <utility>
#include <vector>

#include "renamelist/RenameGrid.h"
#include "renamelist/RenameListKeys.h"
#include "renamelist/RenameListModel.h"
#include "tests/support/paint_spy.h"
#include "tests/support/ui_helpers.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

using testing::kSafetyNetMs;
using testing::PaintSpy;
using testing::Press;
using testing::ShowActive;
using testing::Type;

using Names = std::vector<std::pair<QString, QString>>;  // old name, new name

// Backgrounds expected from the grid: white for a plain cell, money green for the old name of a
// changed row, and the darker green for that same cell while its row is selected and the grid has
// the focus.
const QColor kWhite(255, 255, 255);
const QColor kMoneyGreen(192, 220, 192);
const QColor kDarkerMoneyGreen(115, 132, 115);

// The grid in a window of its own, with another control to take the focus.
class GridWindow {
 public:
  explicit GridWindow(const Names& names) : model(NameComparison::Exact) {
    // A QVERIFY that fails in here returns from the lambda only: the failure is recorded, but the
    // constructor goes on.
    model.Rebuild([&](RenameRowStore& rows) {
      for (const auto& [old_name, new_name] : names) {
        QVERIFY(rows.Add({EncodeName(old_name.toStdU16String()), new_name.toStdU16String(),
                          EntryKind::File})
                    .ok());
      }
    });
    // The window is the parent and deletes the grid and the line edit, so neither is deleted by
    // hand.
    grid = new RenameGrid(model, &window);
    grid->setObjectName(QStringLiteral("vlRenameList"));
    grid->setGeometry(0, 0, 571, 300);
    other = new QLineEdit(&window);
    other->setGeometry(0, 310, 200, 24);
    window.resize(571, 340);
    // tabLeavesTheGrid relies on this order: Tab in the grid must reach `other`.
    QWidget::setTabOrder(grid, other);
  }

  // Shows the window active with the grid focused on the first row.
  bool Show() {
    // A widget gets the keyboard focus only in an active window, so activation comes first.
    if (!ShowActive(window)) return false;
    grid->setFocus();
    // Grid row 1 is model row 0, as the title row is grid row 0.
    grid->SetCurrentGridRow(1);
    return grid->hasFocus();
  }

  // Reads what the model has stored, not what the editor shows, so a test can tell whether a
  // keystroke has already reached the row.
  QString Value(int model_row) const {
    return QStringView(model.Rows().At(static_cast<std::size_t>(model_row)).value).toString();
  }
  // Not the opposite of RowSelectMode(): edit mode can go on with no editor open, as after the
  // edited row is removed.
  bool Editing() const { return grid->CellEditor() != nullptr; }

  // A cell's rectangle in the grid's own coordinates.
  QRect Cell(int model_row, int column) const {
    // visualRect() answers in viewport coordinates, while a grab of the grid also holds its frame
    // and title row, hence the shift by the viewport's position.
    return grid->visualRect(model.index(model_row, column)).translated(grid->viewport()->pos());
  }
  // Left in viewport coordinates, because the mouse events are sent to the viewport itself.
  QPoint InViewport(int model_row, int column) const {
    return grid->visualRect(model.index(model_row, column)).center();
  }

  // Declared before the window so that it is destroyed after it: the grid, which goes with the
  // window, refers to the model to the end.
  RenameListModel model;
  QWidget window;
  RenameGrid* grid = nullptr;
  QLineEdit* other = nullptr;
};

// The cell's background, read beside its text, and whether some pixel of the
// cell has (nearly) the given text colour.
QColor Background(const QImage& image, const QRect& cell) {
  // A cell from x = 0 that is 282 wide has right() = 281, so the pixel at x = 277 is read, beyond
  // the end of the short names used here.
  return image.pixelColor(cell.right() - 4, cell.center().y());
}

bool HasPixelOf(const QImage& image, const QRect& cell, const QColor& color) {
  // QRect's bottom() and right() are still inside the rectangle, so `<` leaves out the last line
  // and column of pixels, the edge of the cell.
  for (int y = cell.top(); y < cell.bottom(); ++y) {
    for (int x = cell.left(); x < cell.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Smoothed text may have few pixels of the pure colour, so each channel may be off by up to
      // 23: (23, 23, 23) still passes for black, (24, 0, 0) does not.
      if (std::abs(pixel.red() - color.red()) < 24 &&
          std::abs(pixel.green() - color.green()) < 24 &&
          std::abs(pixel.blue() - color.blue()) < 24) {
        return true;
      }
    }
  }
  return false;
}

// Text from an input method, committed to the focused control.
void CommitText(const QString& text) {
  // Sent straight to the focused control and handled before this returns. There is no composing
  // text in the event, only the finished string.
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(QApplication::focusWidget(), &commit);
}

// Activates another window, then `window` again.
bool SwitchAwayAndBack(QWidget& window) {
  // Lives until the function returns, so the other window is still open while `window` is being
  // activated again.
  QWidget elsewhere;
  if (!ShowActive(elsewhere)) return false;
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window, kSafetyNetMs);
}

// Only the middle row is changed. It is model row 1 and grid row 2, with an unchanged row on each
// side.
const Names kThreeRows = {{"Lake.txt", "Lake.txt"}, {"TÉL.txt", "TEL.txt"}, {"Zoo", "Zoo"}};

}  // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the one
// it is named after. As each grid is built anew, no mode or selection carries over.
class RenameGridTest : public QObject {
  Q_OBJECT

 private slots:
  void columnsAlwaysShareTheClientWidth() {
    Names many;
    for (int i = 0; i < 200; ++i) many.push_back({QString("f%1").arg(i), QString("f%1").arg(i)});
    GridWindow t(Names{{"a", "a"}});
    QVERIFY(t.Show());
    // Of the 567 pixels, 2 stay outside the columns. The first column gets (567 - 2) / 2 = 282,
    // rounded down, and the second the remaining 283.
    QCOMPARE(t.grid->viewport()->width(), 567);
    QCOMPARE(t.grid->columnWidth(0), 282);
    QCOMPARE(t.grid->columnWidth(1), 283);

    // Both ways of setting a width, Qt's setColumnWidth and the grid's own SetColumnWidth, must
    // end in the same shared widths, at once and without a pass through the event loop.
    t.grid->setColumnWidth(0, 40);  // a dragged divider
    QCOMPARE(t.grid->columnWidth(0), 282);
    QCOMPARE(t.grid->columnWidth(1), 283);
    t.grid->SetColumnWidth(1, 400);  // a saved layout
    QCOMPARE(t.grid->ColumnWidth(0), 282);
    QCOMPARE(t.grid->ColumnWidth(1), 283);

    // The scroll bar of a long list narrows the client area.
    t.model.Rebuild([&](RenameRowStore& rows) {
      for (const auto& [name, value] : many) {
        QVERIFY(rows.Add({name.toStdU16String(), value.toStdU16String(), EntryKind::File}).ok());
      }
    });
    // 200 rows cannot fit into a height of 200, so the scroll bar has to appear. That may take
    // until a later layout, hence the wait.
    t.grid->resize(300, 200);
    QTRY_VERIFY_WITH_TIMEOUT(t.grid->verticalScrollBar()->isVisible(), kSafetyNetMs);
    const int client = t.grid->viewport()->width();
    // Worked out from the measured width, because the scroll bar's width depends on the style. A
    // client width of 279, for example, gives 138 and 139, and 2 left over.
    QCOMPARE(t.grid->columnWidth(0), (client - 2) / 2);
    QCOMPARE(t.grid->columnWidth(0) + t.grid->columnWidth(1) + 2, client);
  }

  void keyEffects_data() {
    QTest::addColumn<int>("qt_key");
    // Carried as an int, so that KeyEffect need not be registered as a meta type.
    QTest::addColumn<int>("effect");
    const auto row = [](const char* name, int qt_key, KeyEffect effect) {
      QTest::newRow(name) << qt_key << static_cast<int>(effect);
    };
    using enum KeyEffect;
    // RowSelect keys end edit mode, and change nothing when the list is already in row-select
    // mode.
    row("Cancel", Qt::Key_Cancel, RowSelect);
    row("Escape", Qt::Key_Escape, RowSelect);
    row("Page Up", Qt::Key_PageUp, RowSelect);
    row("Page Down", Qt::Key_PageDown, RowSelect);
    row("Up", Qt::Key_Up, RowSelect);
    row("Down", Qt::Key_Down, RowSelect);
    row("left Windows", Qt::Key_Super_L, RowSelect);
    row("Meta", Qt::Key_Meta, RowSelect);
    row("right Windows", Qt::Key_Super_R, RowSelect);
    row("Applications", Qt::Key_Menu, RowSelect);
    row("F1", Qt::Key_F1, RowSelect);
    row("F3", Qt::Key_F3, RowSelect);
    // F3 and F24 are the ends of a run of function keys that leave edit mode. F2 and F25, on
    // either side of it, start editing instead.
    row("F24", Qt::Key_F24, RowSelect);
    // None keeps whichever mode is on: keysSwitchModes shows Backspace leaving a selected row
    // alone and editing inside an open editor.
    row("Backspace", Qt::Key_Backspace, None);
    row("Shift", Qt::Key_Shift, None);
    row("Ctrl", Qt::Key_Control, None);
    row("Alt", Qt::Key_Alt, None);
    row("Pause", Qt::Key_Pause, None);
    row("Caps Lock", Qt::Key_CapsLock, None);
    row("End", Qt::Key_End, None);
    row("Home", Qt::Key_Home, None);
    row("Left", Qt::Key_Left, None);
    row("Right", Qt::Key_Right, None);
    row("Print", Qt::Key_Print, None);
    row("Insert", Qt::Key_Insert, None);
    row("Delete", Qt::Key_Delete, None);
    row("Num Lock", Qt::Key_NumLock, None);
    row("Scroll Lock", Qt::Key_ScrollLock, None);
    // Toggle depends on the mode: Enter opens the editor on a selected row and closes an open one.
    row("Enter", Qt::Key_Return, Toggle);
    row("keypad Enter", Qt::Key_Enter, Toggle);
    row("letter", Qt::Key_Q, Edit);
    row("digit", Qt::Key_7, Edit);
    row("Space", Qt::Key_Space, Edit);
    row("F2", Qt::Key_F2, Edit);
    // This is only the classification. In the grid Tab moves the focus on, as tabLeavesTheGrid
    // checks, and no editor is left open.
    row("Tab", Qt::Key_Tab, Edit);
    row("Shift+Tab", Qt::Key_Backtab, Edit);
    row("Alt Gr", Qt::Key_AltGr, None);
    row("Clear", Qt::Key_Clear, Edit);
    row("F25", Qt::Key_F25, Edit);
    row("input method text", Qt::Key_unknown, Edit);
    // Punctuation is any other key, whatever its character code.
    row("percent", Qt::Key_Percent, Edit);
    row("minus", Qt::Key_Minus, Edit);
    row("period", Qt::Key_Period, Edit);
    row("asterisk", Qt::Key_Asterisk, Edit);
  }

  // EffectOfKey is tested on its own, with no window; keysSwitchModes covers what the grid makes
  // of the answers.
  void keyEffects() {
    QFETCH(int, qt_key);
    QFETCH(int, effect);
    QCOMPARE(static_cast<int>(EffectOfKey(static_cast<Qt::Key>(qt_key))), effect);
  }

  void keysSwitchModes_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("row_select_after");
    QTest::addColumn<bool>("editor_after");
    // The mode and the editor are separate columns because they are separate state, although in
    // these rows an editor is open exactly when row-select mode is off.
    const auto row = [](const char* name, bool editing, int key, bool row_select, bool editor) {
      QTest::newRow(name) << editing << key << row_select << editor;
    };
    // In row-select mode.
    row("letter opens the editor", false, Qt::Key_A, false, true);
    row("digit opens the editor", false, Qt::Key_5, false, true);
    row("Space opens the editor", false, Qt::Key_Space, false, true);
    row("percent opens the editor", false, Qt::Key_Percent, false, true);
    row("F2 opens the editor", false, Qt::Key_F2, false, true);
    row("Enter opens the editor", false, Qt::Key_Return, false, true);
    row("Down stays", false, Qt::Key_Down, true, false);
    row("Escape stays", false, Qt::Key_Escape, true, false);
    row("F1 stays", false, Qt::Key_F1, true, false);
    row("Home stays", false, Qt::Key_Home, true, false);
    row("Delete stays", false, Qt::Key_Delete, true, false);
    row("Backspace stays", false, Qt::Key_Backspace, true, false);
    // In edit mode, with the editor open.
    row("Enter closes the editor", true, Qt::Key_Return, true, false);
    row("Escape closes the editor", true, Qt::Key_Escape, true, false);
    row("Up closes the editor", true, Qt::Key_Up, true, false);
    row("Page Down closes the editor", true, Qt::Key_PageDown, true, false);
    row("F1 closes the editor", true, Qt::Key_F1, true, false);
    row("F5 closes the editor", true, Qt::Key_F5, true, false);
    row("letter edits", true, Qt::Key_A, false, true);
    row("Left edits", true, Qt::Key_Left, false, true);
    row("Home edits", true, Qt::Key_Home, false, true);
    row("Backspace edits", true, Qt::Key_Backspace, false, true);
    // F2 does not toggle as Enter does: pressed again, it leaves the editor open.
    row("F2 edits", true, Qt::Key_F2, false, true);
  }

  void keysSwitchModes() {
    QFETCH(bool, editing);
    QFETCH(int, key);
    QFETCH(bool, row_select_after);
    QFETCH(bool, editor_after);
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    QVERIFY(t.grid->RowSelectMode());
    if (editing) {
      Press(Qt::Key_F2);
      QVERIFY(t.Editing());
    }
    Press(key);
    QCOMPARE(t.grid->RowSelectMode(), row_select_after);
    QCOMPARE(t.Editing(), editor_after);
    // Whatever key opened it, the editor belongs to column 1, the new name.
    if (editor_after) QCOMPARE(t.grid->currentIndex().column(), 1);
  }

  void typingOnASelectedRowEditsItsNewName() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    Press(Qt::Key_X);
    QVERIFY(t.Editing());
    // The typed letter replaces the old proposal: "Lake.txt" becomes "x", not "Lake.txtx".
    QCOMPARE(t.grid->CellEditor()->text(), QStringLiteral("x"));
    QCOMPARE(t.Value(0), QStringLiteral("x"));  // stored at each change
    Type("yz");
    QCOMPARE(t.Value(0), QStringLiteral("xyz"));
    Press(Qt::Key_Return);
    QVERIFY(t.grid->RowSelectMode());
    QVERIFY(!t.Editing());
    QCOMPARE(t.Value(0), QStringLiteral("xyz"));
    // Editing touches the proposed name only; the row's old name stays.
    QCOMPARE(t.model.Rows().At(0).name, u"Lake.txt");

    // Enter again opens the editor on the typed value; Escape keeps it.
    Press(Qt::Key_Return);
    QCOMPARE(t.grid->CellEditor()->text(), QStringLiteral("xyz"));
    // Escape goes back to the value the editor was opened on. That is "xyz" by now, not the
    // "Lake.txt" from before the first edit.
    Press(Qt::Key_Escape);
    QCOMPARE(t.Value(0), QStringLiteral("xyz"));
  }

  // A dead key, a compose sequence or a CJK input method delivers its text as
  // an input-method commit, not as a key press: it starts editing all the same.
  void inputMethodTextOnASelectedRowEditsItsNewName() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    Press(Qt::Key_Down);
    // It carries composing text but no commit string, so nothing has been entered yet and the row
    // must stay selected.
    QInputMethodEvent dead_key(QStringLiteral("\u00b4"), {});  // still composing
    QApplication::sendEvent(QApplication::focusWidget(), &dead_key);
    QVERIFY(t.grid->RowSelectMode());
    QVERIFY(!t.Editing());

    CommitText(QStringLiteral("\u00e9"));
    QVERIFY(!t.grid->RowSelectMode());
    QVERIFY(t.Editing());
    QCOMPARE(t.grid->currentIndex(), t.model.index(1, 1));
    QCOMPARE(t.grid->CellEditor()->text(), QStringLiteral("\u00e9"));
    QCOMPARE(t.Value(1), QStringLiteral("\u00e9"));
    // The editor has the focus: keys and further commits go on typing.
    Type("t");
    // CommitText asks for the focused control anew, so this commit goes to the editor where the
    // first one went to the grid.
    CommitText(QStringLiteral("\u00e9"));
    QCOMPARE(t.Value(1), QStringLiteral("\u00e9t\u00e9"));
    Press(Qt::Key_Return);
    QVERIFY(t.grid->RowSelectMode());
    QCOMPARE(t.Value(1), QStringLiteral("\u00e9t\u00e9"));
  }

  // Focus handling is for the focus moving between controls; switching to
  // another window and back leaves the editing as it was.
  void switchingWindowsKeepsTheEditing() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    Press(Qt::Key_F2);
    // Typing straight after F2 replaces the whole value. End moves to the end of the name first,
    // so the text is appended.
    Press(Qt::Key_End);
    Type("-half");
    QVERIFY(SwitchAwayAndBack(t.window));
    QVERIFY(t.Editing());
    QVERIFY(!t.grid->RowSelectMode());
    QVERIFY(t.grid->CellEditor()->hasFocus());
    QCOMPARE(t.grid->CellEditor()->text(), QStringLiteral("Lake.txt-half"));
    // Also shows that the cursor came back as it was: had the text been selected on return, "way"
    // would have replaced it.
    Type("way");
    QCOMPARE(t.Value(0), QStringLiteral("Lake.txt-halfway"));

    // Edit mode with the editor closed (the edited row was removed) stays.
    Press(Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(!t.Editing());
    QVERIFY(!t.grid->RowSelectMode());
    QVERIFY(SwitchAwayAndBack(t.window));
    QVERIFY(t.grid->hasFocus());
    QVERIFY(!t.grid->RowSelectMode());
    // Still in edit mode, so a letter opens the editor again, now on the row that moved up into
    // model row 0.
    Press(Qt::Key_Q);
    QCOMPARE(t.grid->CellEditor()->text(), QStringLiteral("q"));

    // Another control taking the focus still ends the editing.
    t.other->setFocus();
    t.grid->setFocus();
    QVERIFY(t.grid->RowSelectMode());
    QVERIFY(!t.Editing());
    // Each change was stored as it was typed, so losing the focus has nothing left to save and
    // nothing to undo.
    QCOMPARE(t.Value(0), QStringLiteral("q"));
  }

  void escapeRestoresTheValueBeforeEditing() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    Press(Qt::Key_Down);
    Press(Qt::Key_F2);
    QCOMPARE(t.grid->CellEditor()->text(), QStringLiteral("TEL.txt"));
    Type("abc");
    QCOMPARE(t.Value(1), QStringLiteral("abc"));
    // Undoes the three stored changes: the model goes from "abc" back to "TEL.txt", the value when
    // F2 was pressed.
    Press(Qt::Key_Escape);
    QCOMPARE(t.Value(1), QStringLiteral("TEL.txt"));
    QVERIFY(t.grid->RowSelectMode());
    QVERIFY(!t.Editing());
  }

  void upAndDownLeaveTheEditorKeepingTheValue() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    Press(Qt::Key_F2);
    Press(Qt::Key_End);
    Type("1");
    // One key does two things: it closes the editor, keeping "Lake.txt1", and moves the selection
    // from grid row 1 to 2.
    Press(Qt::Key_Down);
    QVERIFY(t.grid->RowSelectMode());
    QVERIFY(!t.Editing());
    QCOMPARE(t.grid->CurrentGridRow(), 2);
    QCOMPARE(t.Value(0), QStringLiteral("Lake.txt1"));

    Press(Qt::Key_F2);
    Type("new");
    Press(Qt::Key_Up);
    QCOMPARE(t.grid->CurrentGridRow(), 1);
    QCOMPARE(t.Value(1), QStringLiteral("new"));
    QVERIFY(t.grid->RowSelectMode());
  }

  void doubleClickOpensTheEditorAndAClickClosesIt() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    // Clicked on the old name, column 0, yet the editor must open on the new name beside it.
    QTest::mouseDClick(t.grid->viewport(), Qt::LeftButton, {}, t.InViewport(1, 0));
    QVERIFY(t.Editing());
    QCOMPARE(t.grid->currentIndex(), t.model.index(1, 1));
    QCOMPARE(t.grid->CellEditor()->text(), QStringLiteral("TEL.txt"));
    QTest::keyClicks(t.grid->CellEditor(), "T");
    // The click lands on model row 2, so the editor on row 1 closes with "T" kept and grid row 3
    // becomes current.
    QTest::mouseClick(t.grid->viewport(), Qt::LeftButton, {}, t.InViewport(2, 0));
    QVERIFY(t.grid->RowSelectMode());
    QVERIFY(!t.Editing());
    QCOMPARE(t.grid->CurrentGridRow(), 3);
    QCOMPARE(t.Value(1), QStringLiteral("T"));
  }

  void tabLeavesTheGrid() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    // In row-select mode Tab must not step to the next cell, as a table view might, but leave the
    // grid.
    Press(Qt::Key_Tab);
    QVERIFY(t.other->hasFocus());

    t.grid->setFocus();
    Press(Qt::Key_F2);
    Type("kept");
    Press(Qt::Key_Tab);
    QVERIFY(t.other->hasFocus());
    QVERIFY(!t.Editing());
    QCOMPARE(t.Value(0), QStringLiteral("kept"));
    // Back in the grid: row-select mode.
    t.grid->setFocus();
    QVERIFY(t.grid->RowSelectMode());
  }

  void ctrlDeleteRemovesTheCurrentRow() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    Press(Qt::Key_Down);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(t.model.Rows().Count(), 2u);
    // "Zoo" was model row 2 and moved up when row 1 was removed.
    QCOMPARE(t.Value(1), QStringLiteral("Zoo"));
    QCOMPARE(t.grid->CurrentGridRow(), 2);  // the next row took its place

    // From the editor as well.
    Press(Qt::Key_F2);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(!t.Editing());
    QCOMPARE(t.model.Rows().Count(), 1u);
    QCOMPARE(t.Value(0), QStringLiteral("Lake.txt"));

    // The last row leaves the blank row, and a click disables the list.
    Press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(t.model.Rows().Count(), 0u);
    // The title row and the blank one. The store is empty, but the model still shows a row, which
    // is why the click below has a cell to hit.
    QCOMPARE(t.grid->GridRowCount(), 2);
    QTest::mouseClick(t.grid->viewport(), Qt::LeftButton, {}, t.InViewport(0, 0));
    QVERIFY(!t.grid->isEnabled());
  }

  void ctrlUpAndDownGoToTheFirstAndLastRow() {
    Names many;
    // More rows than the grid's height of 300 can show, so reaching the last one has to scroll.
    for (int i = 0; i < 60; ++i) many.push_back({QString("f%1").arg(i), QString("f%1").arg(i)});
    GridWindow t(many);
    QVERIFY(t.Show());
    Press(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(t.grid->CurrentGridRow(), 60);
    QVERIFY(t.grid->TopGridRow() > 1);
    QVERIFY(t.grid->RowSelectMode());
    Press(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(t.grid->CurrentGridRow(), 1);
    QCOMPARE(t.grid->TopGridRow(), 1);
  }

  void withoutApplyNothingEntersEditMode() {
    GridWindow t(kThreeRows);
    bool rename_enabled = false;
    // The first callback captures the flag by reference, so setting it later in the test changes
    // what the grid is told without binding again.
    t.grid->BindWindow({[&] { return rename_enabled; }, [] { return u"/folder"; }});
    QVERIFY(t.Show());
    for (int key : {Qt::Key_Z, Qt::Key_F2, Qt::Key_Return, Qt::Key_Space}) {
      Press(key);
      QVERIFY2(t.grid->RowSelectMode() && !t.Editing(), qPrintable(QKeySequence(key).toString()));
    }
    CommitText(QStringLiteral("\u00e9"));
    QVERIFY(t.grid->RowSelectMode() && !t.Editing());
    QTest::mouseDClick(t.grid->viewport(), Qt::LeftButton, {}, t.InViewport(1, 1));
    QVERIFY(t.grid->RowSelectMode() && !t.Editing());
    QCOMPARE(t.grid->CurrentGridRow(), 2);  // clicks still move the selection
    QCOMPARE(t.Value(0), QStringLiteral("Lake.txt"));

    // Edit mode left behind when Apply went away ends when the list gets the
    // focus again.
    rename_enabled = true;
    Press(Qt::Key_F2);
    QVERIFY(t.Editing());
    t.other->setFocus();
    rename_enabled = false;
    t.grid->setFocus();
    QVERIFY(t.grid->RowSelectMode());
    // With Apply unavailable again, the letter must not reopen the editor.
    Press(Qt::Key_Q);
    QVERIFY(!t.Editing());
  }

  void enteringTheListAppliesTheAvailabilityRule() {
    GridWindow t(kThreeRows);
    std::u16string folder = u"/folder";
    t.grid->BindWindow({[] { return true; }, [&] { return folder; }});
    QVERIFY(t.Show());
    Press(Qt::Key_F2);
    t.other->setFocus();
    t.grid->setFocus();
    QVERIFY(t.grid->isEnabled());
    QVERIFY(t.grid->RowSelectMode());
    // Called directly after the focus change has already run the same rule, to show that a second
    // run does no harm.
    t.grid->vlRenameListEnter();  // twice changes nothing
    QVERIFY(t.grid->isEnabled() && t.grid->RowSelectMode());

    t.other->setFocus();
    // Clearing the folder does nothing by itself. The rule is applied when the focus enters the
    // list, which then finds no folder and disables itself.
    folder.clear();
    t.grid->setFocus();
    QVERIFY(!t.grid->isEnabled());
  }

  void selectedRowsTakeTheSelectionColours() {
    GridWindow t(kThreeRows);
    QVERIFY(t.Show());
    // The Active group, since the window is active while these colours are compared.
    const QColor highlight = t.grid->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor button_face = t.grid->palette().color(QPalette::Active, QPalette::Button);

    // A changed row selected: its old name darker green with white text,
    // its new name in the highlight colour with black text.
    t.grid->SetCurrentGridRow(2);
    QImage shot = t.grid->grab().toImage();
    QCOMPARE(Background(shot, t.Cell(1, 0)), kDarkerMoneyGreen);
    QVERIFY(HasPixelOf(shot, t.Cell(1, 0), Qt::white));
    QCOMPARE(Background(shot, t.Cell(1, 1)), highlight);
    QVERIFY(HasPixelOf(shot, t.Cell(1, 1), Qt::black));
    QCOMPARE(Background(shot, t.Cell(0, 0)), kWhite);
    QVERIFY(HasPixelOf(shot, t.Cell(0, 0), Qt::black));
    // The title row: button face, never highlighted.
    const QRect title(t.grid->horizontalHeader()->sectionViewportPosition(0) + 2, 2, 282, 10);
    // With the first section at 0 the title starts at x = 2, so the pixel at x = 272 is read:
    // inside the section of 282, but to the right of its text.
    QCOMPARE(shot.pixelColor(title.left() + 270, title.center().y()), button_face);

    // An unchanged row selected: both cells highlighted; the changed row green.
    t.grid->SetCurrentGridRow(1);
    shot = t.grid->grab().toImage();
    // An unchanged old name has no green to keep, so it takes the highlight like the new name.
    QCOMPARE(Background(shot, t.Cell(0, 0)), highlight);
    QCOMPARE(Background(shot, t.Cell(0, 1)), highlight);
    QCOMPARE(Background(shot, t.Cell(1, 0)), kMoneyGreen);
    QCOMPARE(Background(shot, t.Cell(1, 1)), kWhite);

    // Without the focus the selected row looks like any other.
    t.grid->SetCurrentGridRow(2);
    t.other->setFocus();
    shot = t.grid->grab().toImage();
    QCOMPARE(Background(shot, t.Cell(1, 0)), kMoneyGreen);
    QVERIFY(!HasPixelOf(shot, t.Cell(1, 0), Qt::white));
    QCOMPARE(Background(shot, t.Cell(1, 1)), kWhite);

    // ... and so it does in a window that is not active.
    t.grid->setFocus();
    // The grid stays the focus widget of its own window here; only the window's loss of activation
    // takes the selection colours away.
    QWidget elsewhere;
    QVERIFY(ShowActive(elsewhere));
    shot = t.grid->grab().toImage();
    QCOMPARE(Background(shot, t.Cell(1, 0)), kMoneyGreen);
    QCOMPARE(Background(shot, t.Cell(1, 1)), kWhite);
  }

  void anEmptyListShowsOneBlankRow() {
    GridWindow t(Names{});
    t.window.show();
    // Drawing needs neither activation nor focus, so being exposed is enough, and the list is
    // never entered.
    QVERIFY(QTest::qWaitForWindowExposed(&t.window, kSafetyNetMs));
    QCOMPARE(t.model.rowCount(), 1);
    const QImage shot = t.grid->grab().toImage();
    QCOMPARE(Background(shot, t.Cell(0, 0)), kWhite);
    QVERIFY(!HasPixelOf(shot, t.Cell(0, 0).adjusted(0, 0, -1, -1), Qt::black));
  }

  void theGreenMarkFollowsEachKeystroke() {
    GridWindow t(Names{{"Lake", "Lake"}});
    QVERIFY(t.Show());
    // In viewport coordinates, to match the spy, which watches the viewport; the pixel checks use
    // Cell() instead.
    const QRect old_name = t.grid->visualRect(t.model.index(0, 0));
    Press(Qt::Key_F2);
    Press(Qt::Key_End);
    const auto old_name_colour = [&] { return Background(t.grid->grab().toImage(), t.Cell(0, 0)); };
    QCOMPARE(old_name_colour(), kWhite);

    // Made after the first grab and read before the next one, so that only the repaint caused by
    // the keystroke is counted.
    PaintSpy spy(t.grid->viewport());
    Type("s");
    // Redrawn before the key returns, not at some later paint.
    QVERIFY(spy.painted.intersects(old_name));
    QCOMPARE(t.Value(0), QStringLiteral("Lakes"));
    QCOMPARE(old_name_colour(), kMoneyGreen);
    // The mark compares names and does not remember edits: "Lakes" back to "Lake" is unchanged
    // again, and "ake" below is changed.
    Press(Qt::Key_Backspace);
    QCOMPARE(old_name_colour(), kWhite);
    Press(Qt::Key_Home);
    Press(Qt::Key_Delete);
    QCOMPARE(old_name_colour(), kMoneyGreen);
  }

  void layoutStoreSetsPositionsAndWidths() {
    Names many;
    for (int i = 0; i < 60; ++i) many.push_back({QString("f%1").arg(i), QString("f%1").arg(i)});
    GridWindow t(many);
    QVERIFY(t.Show());
    // Works through the grid's base type, whose rows are grid rows: 60 names and the title make
    // 61.
    ValueListGridState& state = *t.grid;
    QCOMPARE(state.ColumnCount(), 2);
    QCOMPARE(state.RowCount(), 61);
    QVERIFY(!state.SetRow(0));  // the title row
    QVERIFY(!state.SetTopRow(0));
    // The top row is set before the current one. Row 33 is then already in view, three below the
    // top, so selecting it must not scroll away from 30.
    QVERIFY(state.SetTopRow(30));
    QVERIFY(state.SetRow(33));
    QCOMPARE(state.TopRow(), 30);
    QCOMPARE(state.Row(), 33);
    // Choosing a column must neither move the row nor end row-select mode; the last two checks
    // confirm that one whole row is still selected.
    QVERIFY(state.SetCol(1));
    QCOMPARE(state.Col(), 1);
    QCOMPARE(state.Row(), 33);
    QVERIFY(state.SetLeftCol(0));
    QCOMPARE(state.LeftCol(), 0);
    QVERIFY(t.grid->RowSelectMode());
    QCOMPARE(t.grid->selectionModel()->selectedRows().size(), 1);
  }
};

}  // namespace glyphwash

// Supplies main() with a QApplication and runs the slots. The class is declared in a source file,
// so its moc output has to be included below it.
QTEST_MAIN(glyphwash::RenameGridTest)
#include "rename_grid_test.moc"
