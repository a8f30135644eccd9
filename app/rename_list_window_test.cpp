// The rename list inside the main window: what its handlers ask of the
// window (Apply's availability, the folder) and what Apply makes of the rows.

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "app/MainWindow.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"

namespace glyphwash {

using testing::StartedWindow;
namespace {

using testing::kSafetyNetMs;
using testing::Press;

// The work folder's files drop their accents.
class Sandbox : public testing::Sandbox {
 public:
  // Maps é to e and nothing else, so à stays: résumé.txt becomes resume.txt, but déjà.txt would
  // become dejà.txt.
  Sandbox() { WriteTable("e=\xC3\xA9\r\n"); }  // e=é
};

// Each test makes its sandbox first and the window second, so the window goes before the folders
// it works on.
class Window {
 public:
  explicit Window(const Sandbox& sandbox) : main(sandbox.paths, fs) {}

  bool ShowWork(const Sandbox& sandbox) {
    // The grid counts its heading as a row, so more than 2 means at least two files are listed.
    return testing::ShowWork(main, sandbox) &&
           QTest::qWaitFor([&] { return Grid().GridRowCount() > 2; }, kSafetyNetMs);
  }

  RenameGrid& Grid() { return testing::Find<RenameGrid>(main, "vlRenameList"); }
  QAction& Action(const char* name) { return testing::Find<QAction>(main, name); }
  // Rows count from 0 without the heading: Value(0) belongs to grid row 1. The row has to be in
  // the list already.
  QString Value(int row) {
    return QStringView(Grid().ListModel().Rows().At(static_cast<std::size_t>(row)).value)
        .toString();
  }

  // Declared before main, which is built with it and has to be destroyed first.
  RealFileSystem fs;
  StartedWindow main;
};

}  // namespace

class RenameListWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void columnsShareTheDesignedWidth() {
    Sandbox sandbox;
    Window window(sandbox);
    window.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.main, kSafetyNetMs));
    // The two widths add up to 565, an odd number, so the second column has the spare pixel.
    QCOMPARE(window.Grid().columnWidth(0), 282);
    QCOMPARE(window.Grid().columnWidth(1), 283);
  }

  void editedAndRemovedRowsAreWhatApplyRenames() {
    Sandbox sandbox;
    for (const char* file :
         {"caf\xC3\xA9.txt", "d\xC3\xA9j\xC3\xA0.txt", "r\xC3\xA9sum\xC3\xA9.txt"}) {
      sandbox.root.WriteFile(sandbox.InWork(file), "");
    }
    Window window(sandbox);
    testing::ModalAnswerer answerer;
    QVERIFY(window.ShowWork(sandbox));
    RenameGrid& grid = window.Grid();
    // Press names no widget, so the keys reach the grid once it holds the focus.
    grid.setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(grid.hasFocus(), kSafetyNetMs);

    // café.txt → coffee.txt, typed; Enter in the editor applies nothing.
    grid.SetCurrentGridRow(1);
    Press(Qt::Key_F2);
    QVERIFY(grid.CellEditor());
    QTest::keyClicks(grid.CellEditor(), "coffee.txt");
    Press(Qt::Key_Return);
    QVERIFY(grid.RowSelectMode());
    QVERIFY(sandbox.root.Exists(sandbox.InWork("caf\xC3\xA9.txt")));
    QCOMPARE(window.Value(0), QStringLiteral("coffee.txt"));

    // déjà.txt leaves the batch.
    Press(Qt::Key_Down);
    // Down went from grid row 1 to row 2, déjà.txt. Three files and the heading make 4 rows, and 3
    // are left.
    Press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(grid.GridRowCount(), 3);

    // A disabled action ignores trigger(), so the new names found below also show that Apply was
    // available.
    window.Action("acRename").trigger();
    QCOMPARE(answerer.Texts(), QStringList());
    QVERIFY(sandbox.root.Exists(sandbox.InWork("coffee.txt")));
    QVERIFY(sandbox.root.Exists(sandbox.InWork("d\xC3\xA9j\xC3\xA0.txt")));  // left alone
    // The name the table would have given the removed row.
    QVERIFY(!sandbox.root.Exists(sandbox.InWork("dej\xC3\xA0.txt")));
    QVERIFY(sandbox.root.Exists(sandbox.InWork("resume.txt")));
  }

  void aPendingRollbackKeepsTheListInRowSelectMode() {
    Sandbox sandbox;
    sandbox.root.WriteFile(sandbox.InWork("caf\xC3\xA9.txt"), "");
    sandbox.root.WriteFile(sandbox.InWork("old.txt"), "");
    sandbox.root.MakeFolder("data");
    sandbox.root.MakeFolder("data/glyphwash");
    // The log has a section for the work folder, and old.txt, the name left of the equals sign, is
    // on the disk.
    sandbox.root.WriteFile(
        "data/glyphwash/glyphwash.log",
        std::string(Sandbox::kBom) + "[" + sandbox.Work() + "]\r\nold.txt=\xC3\xB6ld.txt\r\n\r\n");
    Window window(sandbox);
    QVERIFY(window.ShowWork(sandbox));
    RenameGrid& grid = window.Grid();
    QVERIFY(!window.Action("acRename").isEnabled());
    QVERIFY(window.Action("acRollback").isEnabled());
    // An enabled grid still receives keys and clicks, so what follows tests its mode and not a
    // dead widget.
    QVERIFY(grid.isEnabled());

    grid.setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(grid.hasFocus(), kSafetyNetMs);
    for (int key : {Qt::Key_X, Qt::Key_F2, Qt::Key_Return, Qt::Key_Space}) {
      Press(key);
      QVERIFY2(grid.RowSelectMode() && !grid.CellEditor(),
               qPrintable(QKeySequence(key).toString()));
    }
    // Item views take mouse events on their viewport, and visualRect gives its coordinates.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       grid.visualRect(grid.model()->index(0, 1)).center());
    QVERIFY(grid.RowSelectMode() && !grid.CellEditor());
    // The table's result for café.txt, with nothing of the typed X or space in it.
    QCOMPARE(window.Value(0), QStringLiteral("cafe.txt"));
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::RenameListWindowTest)
#include "rename_list_window_test.moc"
