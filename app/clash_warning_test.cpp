#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "app/MainWindow.h"
#include "renamelist/RenameGrid.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/ui_helpers.h"
#include "tests/support/work_window.h"

namespace glyphwash {

namespace {

using testing::Find;
using testing::GridRows;
using testing::kSafetyNetMs;
using testing::ModalAnswerer;
using testing::Press;
using testing::Sandbox;
using testing::Type;

QString ToolTip(const RenameGrid& grid, int model_row) {
  return grid.model()->index(model_row, 1).data(Qt::ToolTipRole).toString();
}

// A table that takes the accents off e.
const std::string kTable = "e=\xC3\xA9\xC3\xA8\r\nA=\xC3\x84\r\n";  // e=éè, A=Ä

// The window on the work folder, shown and active.
class Window : public testing::WorkWindow {
 public:
  using WorkWindow::WorkWindow;

  QString Note() { return Find<QLabel>(window, "lblClashes").text(); }
};

const QColor kWhite(255, 255, 255);
const QColor kMoneyGreen(192, 220, 192);

}  // namespace

class ClashWarningTest : public QObject {
  Q_OBJECT

 private slots:
  void twoFilesProposingOneNameAreNotedUntilOneIsEdited() {
    Sandbox sandbox;
    sandbox.WriteTable(kTable);
    for (const char* file : {"b.txt", "caf\xC3\xA9.txt", "caf\xC3\xA8.txt"}) {
      sandbox.root.WriteFile(Sandbox::InWork(file), "");
    }
    Window w(sandbox);
    RenameGrid& grid = w.Grid();
    QTRY_COMPARE_WITH_TIMEOUT(
        GridRows(grid), QStringList({"b.txt|b.txt", "cafè.txt|cafe.txt", "café.txt|cafe.txt"}),
        kSafetyNetMs);
    // Right of the buttons, level with the check box.
    auto& note = Find<QLabel>(w.window, "lblClashes");
    QCOMPARE(note.parentWidget()->objectName(), QStringLiteral("pnlToolbar"));
    QCOMPARE(note.geometry(), QRect(625, 10, 192, 17));
    QCOMPARE(note.text(), QStringLiteral("1 name clashes"));
    QCOMPARE(ToolTip(grid, 1), QString());
    QCOMPARE(ToolTip(grid, 2),
             QStringLiteral("This name is already taken by the new name of \"cafè.txt\""));

    // The grid shows the tooltip over the cell; the cells keep their colours.
    const QRect cell = grid.visualRect(grid.model()->index(2, 1));
    QHelpEvent hover(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid.viewport(), &hover);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kSafetyNetMs);
    QCOMPARE(QToolTip::text(), ToolTip(grid, 2));
    QToolTip::hideText();
    const QImage shot = grid.viewport()->grab().toImage();
    const QRect old_cell = grid.visualRect(grid.model()->index(2, 0));
    QCOMPARE(shot.pixelColor(old_cell.right() - 4, old_cell.center().y()), kMoneyGreen);
    QCOMPARE(shot.pixelColor(cell.right() - 4, cell.center().y()), kWhite);

    // Typing a free name on the second row clears the note at once.
    grid.setFocus();
    grid.SetCurrentGridRow(3);
    Type("cafe.txt2");
    QVERIFY(grid.CellEditor());
    QCOMPARE(grid.model()->index(2, 1).data().toString(), QStringLiteral("cafe.txt2"));
    QCOMPARE(w.Note(), QString());
    QCOMPARE(ToolTip(grid, 2), QString());
    // Back on the taken name: the note is back while the editor is open.
    Press(Qt::Key_Backspace);
    QCOMPARE(w.Note(), QStringLiteral("1 name clashes"));
    Type("3");
    Press(Qt::Key_Return);
    QVERIFY(!grid.CellEditor());
    QCOMPARE(GridRows(grid),
             QStringList({"b.txt|b.txt", "cafè.txt|cafe.txt", "café.txt|cafe.txt3"}));
    QCOMPARE(w.Note(), QString());
  }

  // A proposal that would hide the entry, or that names no entry at all, is
  // marked before Apply like a clash; a name the medium takes is not. On
  // Windows every folder's medium also refuses a name that ends in a dot,
  // and a dotted name hides nothing (Windows hides by an attribute).
  void namesTheFolderCannotTakeAreMarked() {
    Sandbox sandbox;
    sandbox.WriteTable(".=\xC2\xB7\r\n<=\xCC\x81\r\n");  // .=·  <=U+0301
    for (const char* file : {"\xC2\xB7hidden.txt", "Track\xC2\xB7", "\xC2\xB7\xC2\xB7"}) {
      sandbox.root.WriteFile(Sandbox::InWork(file), "");
    }
    Window w(sandbox);
    RenameGrid& grid = w.Grid();
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid),
                              QStringList({"Track·|Track.", "·hidden.txt|.hidden.txt", "··|.."}),
                              kSafetyNetMs);
#if defined(Q_OS_WIN)
    const QString ends_in_a_dot =
        QStringLiteral("This folder's medium does not take a name that ends in a dot");
    QCOMPARE(w.Note(), QStringLiteral("2 new names cannot be used here"));
    QCOMPARE(ToolTip(grid, 0), ends_in_a_dot);
    QCOMPARE(ToolTip(grid, 1), QString());
#else
    QCOMPARE(w.Note(), QStringLiteral("2 new names cannot be used here"));
    QCOMPARE(ToolTip(grid, 0), QString());
    QCOMPARE(ToolTip(grid, 1),
             QStringLiteral(
                 "A name that begins with \".\" is hidden: the entry would vanish from the list"));
#endif
    QCOMPARE(ToolTip(grid, 2), QStringLiteral("\".\" and \"..\" cannot name a file or folder"));
    // Edited into a plain name, the row is clean again.
    grid.setFocus();
    grid.SetCurrentGridRow(2);
    Type("hidden.txt");
    Press(Qt::Key_Return);
    QCOMPARE(ToolTip(grid, 1), QString());
#if defined(Q_OS_WIN)
    QCOMPARE(ToolTip(grid, 0), ends_in_a_dot);
    QCOMPARE(w.Note(), QStringLiteral("2 new names cannot be used here"));
#else
    QCOMPARE(w.Note(), QStringLiteral("1 new name is \".\" or \"..\""));
#endif
  }

  // Entries without a row still hold their names: those "Show only renames"
  // leaves out, and those taken out of the batch with Ctrl+Delete.
  void entriesWithoutARowStillHoldTheirNames() {
    Sandbox sandbox;
    sandbox.WriteTable(kTable);
    for (const char* file : {"Arger", "\xC3\x84rger", "Zoo"}) {
      sandbox.root.WriteFile(Sandbox::InWork(file), "");
    }
    Window w(sandbox);
    RenameGrid& grid = w.Grid();
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid),
                              QStringList({"Arger|Arger", "Zoo|Zoo", "Ärger|Arger"}), kSafetyNetMs);
    QCOMPARE(w.Note(), QStringLiteral("1 name clashes"));
    QCOMPARE(ToolTip(grid, 2), QStringLiteral("This name is already taken by \"Arger\""));

    QTest::mouseClick(&Find<QCheckBox>(w.window, "cbRenamesOnly"), Qt::LeftButton);
    QCOMPARE(GridRows(grid), QStringList({"Ärger|Arger"}));
    QCOMPARE(w.Note(), QStringLiteral("1 name clashes"));
    const QString unlisted =
        QStringLiteral("This name is already taken by \"Arger\", which the list does not show");
    QCOMPARE(ToolTip(grid, 0), unlisted);

    QTest::mouseClick(&Find<QCheckBox>(w.window, "cbRenamesOnly"), Qt::LeftButton);
    grid.setFocus();
    grid.SetCurrentGridRow(1);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(GridRows(grid), QStringList({"Zoo|Zoo", "Ärger|Arger"}));
    QCOMPARE(ToolTip(grid, 1), unlisted);
    QCOMPARE(w.Note(), QStringLiteral("1 name clashes"));
    grid.SetCurrentGridRow(2);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(GridRows(grid), QStringList({"Zoo|Zoo"}));
    QCOMPARE(w.Note(), QString());
  }

  // The note tells what Apply would do, so it is there only while Apply is.
  void noteFollowsApplyAndRollback() {
    Sandbox sandbox;
    sandbox.WriteTable(kTable);
    for (const char* file : {"caf\xC3\xA9.txt", "caf\xC3\xA8.txt"}) {
      sandbox.root.WriteFile(Sandbox::InWork(file), "");
    }
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()).size(), 2, kSafetyNetMs);
    QCOMPARE(w.Note(), QStringLiteral("1 name clashes"));

    ModalAnswerer answerer;
    answerer.AnswerQuestionsWithButton(QStringLiteral("Apply the other rename"));
    QTest::mouseClick(&Find<QPushButton>(w.window, "btRename"), Qt::LeftButton);
    QCOMPARE(answerer.Texts(),
             QStringList({"1 row cannot be renamed as proposed (also the new name of: cafè.txt)"}));
    QVERIFY(!Find<QAction>(w.window, "acRename").isEnabled());
    QCOMPARE(w.Note(), QString());
    QCOMPARE(ToolTip(w.Grid(), 1), QString());

    QTest::mouseClick(&Find<QPushButton>(w.window, "btRollback"), Qt::LeftButton);
    QVERIFY(Find<QAction>(w.window, "acRename").isEnabled());
    QCOMPARE(w.Note(), QStringLiteral("1 name clashes"));
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::ClashWarningTest)
#include "clash_warning_test.moc"
