/*
 * Runs the program's main window against real files in a throwaway folder tree and checks that
 * what it shows, what is on disk and what the rename log holds agree. A case usually fills a
 * Sandbox, builds a StartedWindow over its paths, finds widgets by object name, clicks or triggers
 * them, and compares grid rows, file names and log bytes. Where a case must count listings, make a
 * write fail or change how names compare, a FaultyFileSystem goes between the window and the disk.
 * A ModalAnswerer has to be in place before a step that may open a box, since a modal box would
 * otherwise wait for a click. Listings after a tree selection arrive from the event loop and need
 * a waiting compare, while clicks, actions and F5 are checked at once.
 */
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellTree.h"
#include "app/window_main.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "renaming/RenameLogDialog.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/hang_guard.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"

#if defined(Q_OS_WIN)
#include <windows.h>

#include "platform/win32/win32_text.h"
#include "platform/win32/wine_detect.h"
#endif

namespace glyphwash {

using testing::StartedWindow;

namespace {

using testing::ChildTexts;
using testing::FaultyFileSystem;
using testing::Find;
using testing::GridRows;
using testing::kSafetyNetMs;
using testing::ModalAnswerer;
using testing::Q;
using testing::Sandbox;
using testing::ShowActive;
using testing::ShowWork;

// Held as a std::string so that the expected logs can be joined with +. A log starts with these
// bytes, and they are all that remains once its last record is gone.
const std::string kBom(Sandbox::kBom);

using testing::kComputer;
using testing::kHome;

// The system's own words for a failure, as the boxes quote them.
#if defined(Q_OS_WIN)
const QString kFileExists = Q(win32::ErrorText(ERROR_ALREADY_EXISTS));
// Expected when a rollback finds that the renamed file is gone.
const QString kNoSuchFile = Q(win32::ErrorText(ERROR_FILE_NOT_FOUND));
#else
// The C library's English texts for EEXIST and ENOENT; the comparisons with the boxes are exact.
const QString kFileExists = QStringLiteral("File exists");
const QString kNoSuchFile = QStringLiteral("No such file or directory");
#endif

// A path of the sandbox with the host's delimiters, as the log records it.
std::string LogPath(const Sandbox& sandbox, std::string_view name) {
  // Path() gives UTF-16, while the log is compared byte for byte.
  return NameToBytes(sandbox.Path(name));
}

}  // namespace

// Qt Test calls the private slots one by one, and a slot ending in _data fills the table for the
// slot it is named after. The class has no fields: each case makes its own Sandbox, so none
// depends on what another left behind.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Pins the layout to the pixel, then the first listing, then F5. No substitution table is
  // written here, so each row proposes the name it already has.
  void showsTheDesignedWindowOnTheDesktop() {
    Sandbox sandbox;
    sandbox.root.MakeFolder("desktop/Photos");
    sandbox.root.WriteFile("desktop/notes.txt", "");
    RealFileSystem fs;
    // The window works through the file system it is given, so fs is declared first: locals are
    // destroyed in reverse order, and the window must go before the file system and the folders
    // under it.
    StartedWindow window(sandbox.paths, fs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kSafetyNetMs));

    QCOMPARE(window.objectName(), QStringLiteral("foMain"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Glyphwash"));
    QCOMPARE(window.pos(), QPoint(534, 243));
    QCOMPARE(window.centralWidget()->size(), QSize(825, 491));
    QVERIFY(window.centralWidget()->objectName().isEmpty());
    // The four parts tile the central widget: 252 for the tree, 2 for the splitter and 571 for the
    // list make the width of 825, and 452 plus 39 for the toolbar make the height of 491. A change
    // to one number needs a matching change in its neighbours.
    QCOMPARE(Find<QWidget>(window, "pnlShell").geometry(), QRect(0, 0, 252, 452));
    QCOMPARE(Find<QWidget>(window, "tvShell").parentWidget()->objectName(), "pnlShell");
    QCOMPARE(Find<QWidget>(window, "spltFiles").geometry(), QRect(252, 0, 2, 452));
    QCOMPARE(Find<QWidget>(window, "vlRenameList").geometry(), QRect(254, 0, 571, 452));
    QCOMPARE(Find<QWidget>(window, "pnlToolbar").geometry(), QRect(0, 452, 825, 39));
    auto& renames_only = Find<QCheckBox>(window, "cbRenamesOnly");
    QCOMPARE(renames_only.geometry(), QRect(8, 10, 217, 17));
    QCOMPARE(renames_only.text(), QStringLiteral("Show &only renames"));
    QVERIFY(!renames_only.isChecked());
    auto& apply = Find<QPushButton>(window, "btRename");
    QCOMPARE(apply.geometry(), QRect(231, 5, 191, 28));
    QCOMPARE(apply.text(), QStringLiteral("A&pply renames"));
    QVERIFY(!apply.icon().isNull());
    auto& rollback = Find<QPushButton>(window, "btRollback");
    QCOMPARE(rollback.geometry(), QRect(428, 5, 189, 28));
    QCOMPARE(rollback.text(), QStringLiteral("Ro&llback renames"));
    QVERIFY(!rollback.icon().isNull());

    QCOMPARE(Find<QAction>(window, "acOpenLog").text(), QStringLiteral("Open log"));
    QCOMPARE(Find<QAction>(window, "acRefresh").text(), QStringLiteral("Refresh"));
    QCOMPARE(Find<QAction>(window, "acRefresh").shortcut(), QKeySequence(Qt::Key_F5));
    // Separators are actions too, with an empty text, so they appear as "" in the expected list
    // and their places are checked along with the items.
    QStringList renames_menu;
    for (QAction* item : Find<QMenu>(window, "N1").actions()) renames_menu << item->text();
    QCOMPARE(renames_menu, QStringList({"&Apply", "&Rollback", "", "Open &log", "Re&fresh", "",
                                        "Old names' &encoding", "Use &table", "E&dit table...",
                                        "&Go to folder...", "", "&Quit"}));
    QCOMPARE(Find<QAction>(window, "mnGoTo").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QCOMPARE(Find<QMenu>(window, "N1").title(), QStringLiteral("&Renames"));
    QCOMPARE(Find<QMenu>(window, "mnAbout").title(), QStringLiteral("&About"));
    QVERIFY(Find<QAction>(window, "mnCopyright").text().contains(u'\u00A9'));

    // First start: the desktop is selected and listed, folders first.
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), "Old filename");
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), "New filename");
    // A row reads "old|new". The folder "work" was not made above: the sandbox brings it along, so
    // it turns up in each listing of the desktop.
    QCOMPARE(GridRows(grid), QStringList({"Photos|Photos", "work|work", "notes.txt|notes.txt"}));
    QVERIFY(grid.isEnabled());
    QVERIFY(apply.isEnabled());
    QVERIFY(!rollback.isEnabled());

    // F5 reads the tree node and the folder again.
    sandbox.root.MakeFolder("desktop/Music");
    sandbox.root.WriteFile("desktop/new.txt", "");
    // The key is handled before keyClick returns, so the grid and the tree are compared without
    // waiting.
    QTest::keyClick(&window, Qt::Key_F5);
    QCOMPARE(GridRows(grid), QStringList({"Music|Music", "Photos|Photos", "work|work",
                                          "new.txt|new.txt", "notes.txt|notes.txt"}));
    // The first top-level item is the desktop. Its own folders come first, in order, followed by
    // the Home and Computer nodes; files never show in the tree.
    QCOMPARE(ChildTexts(Find<ShellTree>(window, "tvShell").topLevelItem(0)),
             QStringList({"Music", "Photos", "work", kHome, kComputer}));
  }

  // The three rows put the start folder at the tree's first node, one level below it, and in
  // another branch, where the desktop's sub-folders do not come with the listing.
  void readsTheListedFolderOnce_data() {
    QTest::addColumn<QString>("given");  // the folder named at start; empty: the desktop
    QTest::newRow("the desktop") << "";
    QTest::newRow("a folder on the desktop") << "desktop/work";
    QTest::newRow("a folder in Home") << "home/music";
  }

  // The listing brings the tree its node's sub-folders, at start and on F5:
  // each reads the listed folder once, and the desktop shows its folders
  // whichever folder the start listed.
  void readsTheListedFolderOnce() {
    QFETCH(QString, given);
    Sandbox sandbox;
    for (const char* folder :
         {"desktop/Photos", "desktop/work/inner", "home/music", "home/music/inner"}) {
      sandbox.root.MakeFolder(folder);
    }
    for (const char* file : {"desktop/a.txt", "desktop/work/b.txt", "home/music/c.txt"}) {
      sandbox.root.WriteFile(file, "");
    }
    RealFileSystem real;
    FaultyFileSystem fs(real);
    // The window gets an empty string for the desktop, but the counter below needs the path that
    // is really read, so the two are kept apart.
    const std::u16string folder =
        given.isEmpty() ? sandbox.paths.desktop : sandbox.Path(given.toStdString());
    // Counts only listings of the start folder. With home/music given, reading the desktop for its
    // tree node does not count, so the figure shows whether the grid and the tree share one read.
    const auto reads = [&] {
      int count = 0;
      for (const FaultyFileSystem::Call& call : fs.Calls()) {
        count += call.op == FaultyFileSystem::Op::ListFolder && call.path == folder;
      }
      return count;
    };
    StartedWindow window(sandbox.paths, fs, given.isEmpty() ? std::u16string() : folder);
    QVERIFY(ShowActive(window));
    auto& tree = Find<ShellTree>(window, "tvShell");
    QCOMPARE(Q(tree.Path()), Q(folder));
    // One read has to serve both the grid and the tree node; a second would mean that each fetched
    // the folder for itself.
    QCOMPARE(reads(), 1);
    QCOMPARE(ChildTexts(tree.topLevelItem(0)), QStringList({"Photos", "work", kHome, kComputer}));

    tree.currentItem()->setExpanded(true);  // a node never open reads its own sub-folders
    // Taken after the node was expanded, so a read made by expanding is not charged to F5.
    const int before = reads();
    sandbox.root.MakeFolder(given.isEmpty() ? "desktop/new" : given.toStdString() + "/new");
    QTest::keyClick(&window, Qt::Key_F5);
    // The desktop then holds new, Photos, work and a.txt, which makes 4 rows. The other two
    // folders hold inner, new and one file, which makes 3.
    QCOMPARE(GridRows(Find<RenameGrid>(window, "vlRenameList")).size(), given.isEmpty() ? 4 : 3);
    QCOMPARE(ChildTexts(tree.currentItem()),
             given.isEmpty() ? QStringList({"new", "Photos", "work", kHome, kComputer})
                             : QStringList({"inner", "new"}));
    QCOMPARE(reads(), before + 1);
  }

  // The whole round trip on one folder: propose, filter, apply, record, roll back, with tree,
  // grid, disk, buttons and log checked at each stage.
  void listsAppliesAndRollsBack() {
    Sandbox sandbox;
    // A table line has the replacement on the left and the character to replace on the right, so
    // "Ärger" becomes "Arger" while "Zeta" matches nothing and keeps its name.
    sandbox.WriteTable("A=\xC3\x84\r\ne=\xC3\xA9\r\n");  // A=Ä, e=é
    // Names are spelled as UTF-8 bytes. A hex escape swallows any hex digits that follow it, so an
    // accent directly before a letter from a to f would need the literal split in two; "r", "p"
    // and "." end the escape here.
    for (const char* folder : {"Zeta", "\xC3\x84rger"}) {
      sandbox.root.MakeFolder(std::string("desktop/work/") + folder);
    }
    for (const char* file : {"b.txt", "caf\xC3\xA9.txt", "\xC3\x84pfel.txt", ".secret"}) {
      sandbox.root.WriteFile(std::string("desktop/work/") + file, "");
    }
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    ModalAnswerer answerer;
    QVERIFY(ShowWork(window, sandbox));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    auto& apply = Find<QPushButton>(window, "btRename");
    auto& rollback = Find<QPushButton>(window, "btRollback");
    auto& tree = Find<ShellTree>(window, "tvShell");
    const QStringList proposals = {"Zeta|Zeta", "Ärger|Arger", "b.txt|b.txt", "café.txt|cafe.txt",
                                   "Äpfel.txt|Apfel.txt"};
    // Waits, because the tree reports a newly selected folder from the event loop. The file
    // ".secret" gets no row.
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), proposals, kSafetyNetMs);
    QVERIFY(apply.isEnabled() && Find<QAction>(window, "mnRename").isEnabled());
    QVERIFY(!rollback.isEnabled() && !Find<QAction>(window, "mnRollback").isEnabled());

    QTest::mouseClick(&Find<QCheckBox>(window, "cbRenamesOnly"), Qt::LeftButton);
    // The filter drops rows whose two names are equal, here Zeta and b.txt. The second click must
    // bring them back in their old places.
    QCOMPARE(GridRows(grid),
             QStringList({"Ärger|Arger", "café.txt|cafe.txt", "Äpfel.txt|Apfel.txt"}));
    QTest::mouseClick(&Find<QCheckBox>(window, "cbRenamesOnly"), Qt::LeftButton);
    QCOMPARE(GridRows(grid), proposals);
    // Opening the node loads its sub-folders, so the checks below can see whether Apply and
    // Rollback bring them up to date.
    tree.currentItem()->setExpanded(true);
    QCOMPARE(ChildTexts(tree.currentItem()), QStringList({"Zeta", "Ärger"}));

    QTest::mouseClick(&apply, Qt::LeftButton);
    // Rows keep their places after Apply: Arger stays below Zeta although it now sorts before it.
    // The new name moves to the left, and the proposal made from it is the same.
    QCOMPARE(GridRows(grid), QStringList({"Zeta|Zeta", "Arger|Arger", "b.txt|b.txt",
                                          "cafe.txt|cafe.txt", "Apfel.txt|Apfel.txt"}));
    for (const char* name : {"Zeta", "Arger", "b.txt", "cafe.txt", "Apfel.txt", ".secret"}) {
      QVERIFY2(sandbox.root.Exists(std::string("desktop/work/") + name), name);
    }
    QVERIFY(!sandbox.root.Exists("desktop/work/caf\xC3\xA9.txt"));
    // Each renamed entry is written as new=old under the folder's path in brackets, in grid order,
    // with a blank line closing the section. Zeta and b.txt were not renamed and leave no line.
    QCOMPARE(Q(sandbox.Log()), Q(kBom + "[" + sandbox.Work() +
                                 "]\r\nArger=\xC3\x84rger\r\ncafe.txt=caf\xC3\xA9.txt\r\n"
                                 "Apfel.txt=\xC3\x84pfel.txt\r\n\r\n"));
    // Once the folder has a record, Apply goes off and Rollback comes on, for the button and its
    // menu item alike.
    QVERIFY(!apply.isEnabled() && !Find<QAction>(window, "mnRename").isEnabled());
    QVERIFY(rollback.isEnabled() && Find<QAction>(window, "mnRollback").isEnabled());
    // Unlike the grid, the tree is sorted again: "Ärger" stood after "Zeta", and "Arger" now
    // stands before it.
    QCOMPARE(ChildTexts(tree.currentItem()), QStringList({"Arger", "Zeta"}));
    // An override cursor stays on the application's stack until it is restored, so null here shows
    // that the run left no busy cursor behind.
    QVERIFY(QApplication::overrideCursor() == nullptr);

    QTest::mouseClick(&rollback, Qt::LeftButton);
    QCOMPARE(GridRows(grid), proposals);
    for (const char* name : {"\xC3\x84rger", "caf\xC3\xA9.txt", "\xC3\x84pfel.txt", "b.txt"}) {
      QVERIFY2(sandbox.root.Exists(std::string("desktop/work/") + name), name);
    }
    // Rolling back everything removes the whole section but leaves the file, with only its leading
    // bytes.
    QCOMPARE(Q(sandbox.Log()), Q(kBom));
    QVERIFY(apply.isEnabled());
    QVERIFY(!rollback.isEnabled());
    QCOMPARE(ChildTexts(tree.currentItem()), QStringList({"Zeta", "Ärger"}));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(answerer.Texts(), QStringList());
  }

  // A log that could not be saved after Apply is saved when the window
  // closes, so the way back is not lost with the program.
  // Nothing is renamed that cannot be recorded.
  void aLogThatCannotBeWrittenRenamesNothing() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile("desktop/work/b\xC3\xA9.txt", "");
    RealFileSystem real;
    FaultyFileSystem fs(real);
    ModalAnswerer answerer;
    {
      // The window lives in an inner scope so that the checks after it also cover whatever closing
      // and destroying it might write or show.
      StartedWindow window(sandbox.paths, fs);
      QVERIFY(ShowWork(window, sandbox));
      QTRY_COMPARE_WITH_TIMEOUT(GridRows(Find<RenameGrid>(window, "vlRenameList")),
                                QStringList({"bé.txt|be.txt"}), kSafetyNetMs);
      // Atomic writes fail from here until Heal(), while listing and renaming still work, so the
      // log is the only thing standing in the way of this Apply.
      fs.FailFrom(FaultyFileSystem::Op::WriteFileAtomic, 1, u"Input/output error");
      Find<QAction>(window, "acRename").trigger();
      QCOMPARE(answerer.Texts().size(), 1);
      QCOMPARE(answerer.Texts()[0], QStringLiteral("Cannot create file \"%1\". Input/output error")
                                        .arg(Q(sandbox.paths.log_file)));
      // The refused Apply has to leave all as it was: the file keeps its name, the row its
      // proposal, and Apply stays on so that the user can try again.
      QVERIFY(sandbox.root.Exists("desktop/work/b\xC3\xA9.txt"));
      QCOMPARE(GridRows(Find<RenameGrid>(window, "vlRenameList")), QStringList({"bé.txt|be.txt"}));
      QVERIFY(Find<QAction>(window, "acRename").isEnabled());
      QVERIFY(!Find<QAction>(window, "acRollback").isEnabled());
      fs.Heal(FaultyFileSystem::Op::WriteFileAtomic);  // the layout store shares the file system
      window.close();
    }
    // With writing possible again, the close still creates no log, as nothing was renamed, and it
    // adds no second box.
    QVERIFY(!sandbox.root.Exists("data/glyphwash/glyphwash.log"));
    QCOMPARE(answerer.Texts().size(), 1);
  }

  // Two windows on one log: each applies in its own folder, and then the
  // second, still showing the first's folder as it was, tries Apply there.
  // Every record stays, also after both windows close.
  void twoWindowsKeepEachOthersRecords() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile("desktop/work/b\xC3\xA9.txt", "");
    sandbox.root.MakeFolder("desktop/other");
    sandbox.root.WriteFile("desktop/other/d\xC3\xA9.txt", "");
    RealFileSystem fs;
    ModalAnswerer answerer;
    {
      StartedWindow first(sandbox.paths, fs);
      StartedWindow second(sandbox.paths, fs);
      // The second window must list the folder before the first one applies; in the other order it
      // would show the new names and have nothing stale to refuse.
      QVERIFY(ShowWork(second, sandbox));
      QTRY_COMPARE_WITH_TIMEOUT(GridRows(Find<RenameGrid>(second, "vlRenameList")),
                                QStringList({"bé.txt|be.txt"}), kSafetyNetMs);
      QVERIFY(ShowWork(first, sandbox));
      QTRY_COMPARE_WITH_TIMEOUT(GridRows(Find<RenameGrid>(first, "vlRenameList")),
                                QStringList({"bé.txt|be.txt"}), kSafetyNetMs);
      Find<QAction>(first, "acRename").trigger();
      QVERIFY(answerer.Texts().isEmpty());

      // The second window listed the folder before the first applied.
      second.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&second, kSafetyNetMs));
      // Becoming active does not make the window look at the log again: Apply is still on although
      // the first window has recorded this folder. The check therefore has to happen when Apply
      // runs.
      QVERIFY(Find<QAction>(second, "acRename").isEnabled());
      Find<QAction>(second, "acRename").trigger();
      QCOMPARE(answerer.Texts().size(), 1);
      QVERIFY(answerer.Texts()[0].startsWith(
          "Renames have been recorded for this folder since it was listed"));
      // The refusal also brings the buttons into line with the log as it now is, so the user can
      // roll back the first window's renames from here.
      QVERIFY(!Find<QAction>(second, "acRename").isEnabled());
      QVERIFY(Find<QAction>(second, "acRollback").isEnabled());
      QVERIFY(sandbox.root.Exists("desktop/work/be.txt"));

      auto& tree = Find<ShellTree>(second, "tvShell");
      QVERIFY(tree.SetPath(sandbox.Path("desktop/other")));
      QTRY_COMPARE_WITH_TIMEOUT(GridRows(Find<RenameGrid>(second, "vlRenameList")),
                                QStringList({"dé.txt|de.txt"}), kSafetyNetMs);
      Find<QAction>(second, "acRename").trigger();
      // Still the one box from before: a record for another folder does not stand in the way of
      // applying in this one.
      QCOMPARE(answerer.Texts().size(), 1);
      // The first window closes last on purpose. It has not seen the section for "desktop/other",
      // so writing its own idea of the log at that point would lose the second window's record.
      second.close();
      first.close();
    }
    // Both sections are there, in the order they were made, so the second Apply added to the log
    // on disk and did not replace it.
    QCOMPARE(Q(sandbox.Log()),
             Q(kBom + "[" + sandbox.Work() + "]\r\nbe.txt=b\xC3\xA9.txt\r\n\r\n[" +
               LogPath(sandbox, "desktop/other") + "]\r\nde.txt=d\xC3\xA9.txt\r\n\r\n"));
  }

  // Covers a batch that breaks off halfway and a rollback that cannot restore its entry. In both,
  // the log must hold exactly the renames that are still in effect.
  void failedRenameStopsTheBatchAndRollbackCountsWhatStays() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");  // e=é
    // The batch follows the grid's order: a.txt needs no rename, bé.txt succeeds, café.txt fails,
    // and dé.txt and fé.txt are never tried.
    for (const char* file :
         {"a.txt", "b\xC3\xA9.txt", "caf\xC3\xA9.txt", "d\xC3\xA9.txt", "f\xC3\xA9.txt"}) {
      sandbox.root.WriteFile(std::string("desktop/work/") + file, "");
    }
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    ModalAnswerer answerer;
    QVERIFY(ShowWork(window, sandbox));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid).size(), 5, kSafetyNetMs);

    // café.txt cannot become cafe.txt, which another program made after the
    // listing: the batch stops there.
    sandbox.root.WriteFile("desktop/work/cafe.txt", "");
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);
    // A plain POSIX rename would silently replace cafe.txt. The box shows that an existing target
    // is refused, with the system's text as its last line.
    QCOMPARE(answerer.Texts(),
             QStringList({"Error renaming\ncafé.txt\nto\ncafe.txt\n" + kFileExists}));
    QCOMPARE(answerer.Boxes()[0].icon, QMessageBox::Critical);
    // Only the finished rename moves its new name to the left. The failed row and the two after it
    // keep their proposals.
    QCOMPARE(GridRows(grid), QStringList({"a.txt|a.txt", "be.txt|be.txt", "café.txt|cafe.txt",
                                          "dé.txt|de.txt", "fé.txt|fe.txt"}));
    QVERIFY(sandbox.root.Exists("desktop/work/be.txt"));
    QVERIFY(sandbox.root.Exists("desktop/work/caf\xC3\xA9.txt"));
    QVERIFY(sandbox.root.Exists("desktop/work/d\xC3\xA9.txt"));
    QVERIFY(!sandbox.root.Exists("desktop/work/de.txt"));
    // The log names be.txt alone: entries for the failed and untried rows would make a later
    // rollback look for files that never got those names.
    QCOMPARE(Q(sandbox.Log()),
             Q(kBom + "[" + sandbox.Work() + "]\r\nbe.txt=b\xC3\xA9.txt\r\n\r\n"));
    // Proposals are left, yet Apply is off: a half-done batch counts as a recorded folder and is
    // rolled back first.
    QVERIFY(!Find<QAction>(window, "acRename").isEnabled());
    QVERIFY(Find<QAction>(window, "acRollback").isEnabled());

    // The renamed file went away meanwhile: its entry stays in the log.
    QCOMPARE(std::remove(sandbox.root.PathOf("desktop/work/be.txt").c_str()), 0);
    QTest::mouseClick(&Find<QPushButton>(window, "btRollback"), Qt::LeftButton);
    QCOMPARE(answerer.Texts().size(), 2);
    // The first line counts the entries left over; the second gives the system's reason and how
    // many entries it stopped.
    QCOMPARE(answerer.Texts()[1], "1 filenames were not restored\n" + kNoSuchFile + ": 1");
    QCOMPARE(answerer.Boxes()[1].icon, QMessageBox::Warning);
    QVERIFY(Find<QAction>(window, "acRollback").isEnabled());
    QCOMPARE(Q(sandbox.Log()),
             Q(kBom + "[" + sandbox.Work() + "]\r\nbe.txt=b\xC3\xA9.txt\r\n\r\n"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void refusedRowIsShownOnceTheWindowIsUp() {
#if defined(Q_OS_WIN)
    // On Windows the two names meet only in a folder made case-sensitive
    // (NTFS can): Wine has no such folder, and makes "a.txt" the same file.
    QSKIP("Wine has no case-sensitive folders: it cannot hold A.txt and a.txt side by side");
#endif
    // A file system that, like Windows, takes names differing in case alone
    // for the same name: the row store refuses the second of A.txt and a.txt.
    Sandbox sandbox;
    sandbox.root.WriteFile("desktop/A.txt", "");
    sandbox.root.WriteFile("desktop/a.txt", "");
    RealFileSystem real;
    FaultyFileSystem fs(real);
    // Set before the window is built, because construction already lists the desktop. The disk
    // holds both files, and only the comparison calls their names equal.
    fs.SetComparison(NameComparison::CaseInsensitive);
    // Created before the window, so that a box opened too early, during construction, would be
    // caught by the next check.
    ModalAnswerer answerer;
    StartedWindow window(sandbox.paths, fs);
    QCOMPARE(answerer.Texts(), QStringList());  // nothing during construction
    window.show();
    // The message is held back until the event loop runs with the window shown, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Texts().size(), 1, kSafetyNetMs);
    // Either of the two files may be listed first, so the test does not pin which of them is
    // refused.
    QVERIFY(answerer.Texts()[0].startsWith("A key with the name of \""));
    QVERIFY(answerer.Texts()[0].endsWith(".txt\" already exists"));
    QCOMPARE(GridRows(Find<RenameGrid>(window, "vlRenameList")).size(), 2);  // work and one file
  }

  void applyRightAfterANewSelectionListsItFirst() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    for (const char* file : {"desktop/caf\xC3\xA9.txt", "desktop/work/caf\xC3\xA9.txt"}) {
      sandbox.root.WriteFile(file, file);
    }
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    // No show and no wait: the constructor has listed the start folder by the time it returns.
    QCOMPARE(GridRows(grid), QStringList({"work|work", "café.txt|cafe.txt"}));

    // Apply before the tree has reported the new folder: the desktop's rows
    // must not be applied inside it.
    QVERIFY(Find<ShellTree>(window, "tvShell").SetPath(sandbox.Path("desktop/work")));
    // Both folders hold a café.txt, so rows left over from the desktop would also fit inside
    // "work", and a wrong Apply would really rename a file there.
    Find<QAction>(window, "acRename").trigger();
    QVERIFY(sandbox.root.Exists("desktop/caf\xC3\xA9.txt"));
    QVERIFY(sandbox.root.Exists("desktop/work/caf\xC3\xA9.txt"));
    QVERIFY(!sandbox.root.Exists("desktop/work/cafe.txt"));
    // This Apply only brought the new folder into the grid. The user sees its proposals first and
    // has to apply again to carry them out.
    QCOMPARE(GridRows(grid), QStringList({"café.txt|cafe.txt"}));
  }

  // Enter applies from the check box and the tree, but with the list focused it must rename
  // nothing.
  void enterAppliesUnlessTheControlTakesIt_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("applies");
    QTest::newRow("check box") << "cbRenamesOnly" << true;
    QTest::newRow("folder tree") << "tvShell" << true;
    QTest::newRow("rename list") << "vlRenameList" << false;
  }

  void enterAppliesUnlessTheControlTakesIt() {
    QFETCH(QString, control);
    QFETCH(bool, applies);
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    // Two accents in one name: a single table line replaces each occurrence, giving "ete.txt".
    sandbox.root.WriteFile("desktop/work/\xC3\xA9t\xC3\xA9.txt", "");
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowWork(window, sandbox));
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(Find<RenameGrid>(window, "vlRenameList")),
                              QStringList({"été.txt|ete.txt"}), kSafetyNetMs);
    auto& target = Find<QWidget>(window, control.toLatin1().constData());
    target.setFocus();
    // A widget has focus only while its window is active, which may take a turn of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(target.hasFocus(), kSafetyNetMs);
    // The key goes to the control itself. Qt passes a key event that a widget ignores on to its
    // parent, which is how the window can get an Enter the control does not want.
    QTest::keyClick(&target, Qt::Key_Return);
    QCOMPARE(sandbox.root.Exists("desktop/work/ete.txt"), applies);
  }

  void logDialogDeletesRecords() {
    Sandbox sandbox;
    // Three sections: the sandbox's folder with one record, a path outside it, and a folder
    // without records. The log alone decides what the dialog lists, so even the empty section gets
    // a line.
    sandbox.WriteLog(kBom + "[" + sandbox.Work() +
                     "]\r\nx.txt=y.txt\r\n\r\n[/b/other]\r\nq=r\r\n\r\n" + "[/A/empty]\r\n\r\n");
    sandbox.root.WriteFile("desktop/work/x.txt", "");
    RealFileSystem real;
    FaultyFileSystem fs(real);
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowWork(window, sandbox));
    auto& rollback = Find<QPushButton>(window, "btRollback");
    auto& apply = Find<QPushButton>(window, "btRename");
    QTRY_VERIFY_WITH_TIMEOUT(rollback.isEnabled(), kSafetyNetMs);
    QVERIFY(!apply.isEnabled());

    ModalAnswerer answerer;
    // Runs while the dialog is open, inside the trigger() call further down. A failed check in
    // here leaves only this lambda, not the whole test.
    answerer.OnDialog([&](QDialog& dialog) {
      QVERIFY(qobject_cast<RenameLogDialog*>(&dialog));
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Renames log"));
      QCOMPARE(dialog.size(), QSize(452, 262));
      auto& list = Find<QListWidget>(dialog, "lbRenameLog");
      auto& select_all = Find<QPushButton>(dialog, "btSelectAll");
      auto& delete_selected = Find<QPushButton>(dialog, "btDeleteSelected");
      QCOMPARE(list.geometry(), QRect(0, 0, 452, 227));
      QCOMPARE(select_all.geometry(), QRect(8, 233, 137, 25));
      QCOMPARE(delete_selected.geometry(), QRect(160, 233, 165, 25));
      QCOMPARE(list.count(), 3);
      // The dialog sorts by path, while the file keeps its own order: the sandbox's folder comes
      // first in the log and last in this list.
      QCOMPARE(list.item(0)->text(), QStringLiteral("/A/empty"));
      QCOMPARE(list.item(1)->text(), QStringLiteral("/b/other"));
      QCOMPARE(list.item(2)->text(), Q(sandbox.Work()));
      QVERIFY(select_all.isEnabled());
      QVERIFY(!delete_selected.isEnabled());
      // Picks the folder the main window is showing, as deleting its record is what must turn
      // Rollback off behind the dialog.
      list.item(2)->setSelected(true);
      QVERIFY(delete_selected.isEnabled());

      fs.FailFrom(FaultyFileSystem::Op::WriteFileAtomic, 1, u"Input/output error");
      {
        // While it exists, this inner answerer takes the boxes in place of the outer one, whose
        // own list is still expected to be empty at the end of the test.
        ModalAnswerer save_failure;
        save_failure.AnswerQuestionsWith(QMessageBox::Yes);
        QTest::mouseClick(&delete_selected, Qt::LeftButton);
        QCOMPARE(save_failure.Texts().size(), 2);  // the question, then the failure
        QVERIFY(save_failure.Texts()[1].startsWith("Cannot create file \"" +
                                                   Q(sandbox.paths.log_file) + "\". "));
      }
      // The save failed, so the folder stays in the list, and stays selected for the second try
      // below.
      QCOMPARE(list.count(), 3);
      fs.Heal(FaultyFileSystem::Op::WriteFileAtomic);
      ModalAnswerer yes;
      yes.AnswerQuestionsWith(QMessageBox::Yes);
      QTest::mouseClick(&delete_selected, Qt::LeftButton);
      QCOMPARE(yes.Boxes().size(), std::size_t(1));
      QCOMPARE(list.count(), 2);
      QVERIFY(!rollback.isEnabled());  // at once, with the dialog still open
      QVERIFY(!delete_selected.isEnabled());
      dialog.reject();
    });
    Find<QAction>(window, "acOpenLog").trigger();
    // Without this check a dialog that never opened would pass unnoticed, since the checks in the
    // lambda would simply not run.
    QVERIFY(answerer.DialogHandled());
    // Only the chosen section is gone; the other two keep their bytes and their order.
    QCOMPARE(Q(sandbox.Log()), Q(kBom + "[/b/other]\r\nq=r\r\n\r\n[/A/empty]\r\n\r\n"));

    answerer.OnDialog([&](QDialog& dialog) {
      auto& list = Find<QListWidget>(dialog, "lbRenameLog");
      QCOMPARE(list.count(), 2);
      QTest::mouseClick(&Find<QPushButton>(dialog, "btSelectAll"), Qt::LeftButton);
      QCOMPARE(list.selectedItems().size(), 2);
      ModalAnswerer yes;
      yes.AnswerQuestionsWith(QMessageBox::Yes);
      QTest::mouseClick(&Find<QPushButton>(dialog, "btDeleteSelected"), Qt::LeftButton);
      QCOMPARE(yes.Boxes().size(), std::size_t(1));
      // No folder is left, only the line that says so.
      QCOMPARE(list.count(), 1);
      // The line has no item flags, so it can be neither selected nor deleted, and both buttons go
      // off although the list is not empty.
      QCOMPARE(list.item(0)->flags(), Qt::NoItemFlags);
      QVERIFY(!Find<QPushButton>(dialog, "btSelectAll").isEnabled());
      QVERIFY(!Find<QPushButton>(dialog, "btDeleteSelected").isEnabled());
      dialog.reject();
    });
    Find<QAction>(window, "acOpenLog").trigger();
    QVERIFY(answerer.DialogHandled());
    QCOMPARE(Q(sandbox.Log()), Q(kBom));
    QCOMPARE(answerer.Texts(), QStringList());
  }

  void opensTheFolderGivenAtStart_data() {
    QTest::addColumn<QString>("given");     // relative to the sandbox's root
    QTest::addColumn<QString>("selected");  // the tree's folder, relative to the root
    QTest::addColumn<int>("row");           // the list's current grid row
    QTest::addColumn<QString>("reason");    // of the box; none when empty
    // A folder opened afresh stands at row 1, its top. Row 30 is where the earlier run left
    // "desktop/other", so the number tells a new listing from a restored one.
    QTest::newRow("a folder: listed from its top") << "desktop/work"
                                                   << "desktop/work" << 1 << "";
    QTest::newRow("the last folder: where the list stood") << "desktop/other"
                                                           << "desktop/other" << 30 << "";
    QTest::newRow("a folder in Home") << "home/music"
                                      << "home/music" << 1 << "";
#if defined(Q_OS_WIN)
    // Windows finds no directory below a file; Wine takes the search for a
    // name it cannot have.
    const QString missing = Q(win32::ErrorText(ERROR_PATH_NOT_FOUND));
    const QString no_folder =
        Q(win32::ErrorText(win32::RunningUnderWine() ? ERROR_INVALID_NAME : ERROR_DIRECTORY));
#else
    const QString missing = QStringLiteral("No such file or directory");
    const QString no_folder = QStringLiteral("Not a directory");
#endif
    // The rows with a reason all expect "desktop/other" at row 30: a folder that cannot be shown
    // costs the user a box, but not the place they had reached.
    QTest::newRow("a missing folder") << "desktop/gone"
                                      << "desktop/other" << 30 << missing;
    QTest::newRow("a file") << "desktop/note.txt"
                            << "desktop/other" << 30 << no_folder;
    QTest::newRow("a hidden folder")
        << "desktop/.hidden"
        << "desktop/other" << 30
        << "The folder tree shows no hidden folders and no links to folders";
  }

  // `glyphwash FOLDER`: the window lists FOLDER as if the user had picked it
  // in the tree; one it cannot show gets a box, and the window keeps the
  // folder it was left on.
  void opensTheFolderGivenAtStart() {
    QFETCH(QString, given);
    QFETCH(QString, selected);
    QFETCH(int, row);
    QFETCH(QString, reason);
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    for (const char* folder : {"desktop/other", "desktop/.hidden", "home/music"}) {
      sandbox.root.MakeFolder(folder);
    }
#if defined(Q_OS_WIN)
    // Hidden by its attribute there, not by its dot.
    QVERIFY(SetFileAttributesW(win32::SystemPath(sandbox.Path("desktop/.hidden")).c_str(),
                               FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
#endif
    // Forty files leave room for a position well away from the top. Numbering runs from 100 to
    // 139, three digits throughout, so sorting as text matches sorting by number.
    for (int i = 0; i < 40; ++i) {
      for (const char* folder : {"desktop/other/", "desktop/work/", "home/music/"}) {
        sandbox.root.WriteFile(folder + std::to_string(100 + i) + "\xC3\xA9.txt", "");
      }
    }
    sandbox.root.WriteFile("desktop/note.txt", "");
    RealFileSystem fs;
    {  // the last run: left on "other", far down its list
      StartedWindow last(sandbox.paths, fs);
      QVERIFY(ShowActive(last));
      auto& tree = Find<ShellTree>(last, "tvShell");
      QVERIFY(tree.SetPath(sandbox.Path("desktop/other")));
      // The position may be set only once all 40 rows are there: row 30 does not exist before the
      // new folder has been listed.
      QTRY_COMPARE_WITH_TIMEOUT(GridRows(Find<RenameGrid>(last, "vlRenameList")).size(), 40,
                                kSafetyNetMs);
      Find<RenameGrid>(last, "vlRenameList").SetPosition({30, 20});
      // Closing saves the folder and the list position that the next window starts from, so it has
      // to come before that window is built.
      last.close();
    }

    ModalAnswerer answerer;
    // Wraps the file system for the second window only, which keeps the first run's listings out
    // of the count.
    FaultyFileSystem counted(fs);
    StartedWindow window(sandbox.paths, counted, sandbox.Path(given.toStdString()));
    // Read straight after construction, before the event loop can run a delayed selection change;
    // the later comparison finds any listing made since.
    const int listed_at_start = counted.Count(FaultyFileSystem::Op::ListFolder);
    // Timers run in the order they fall due: this one after any selection
    // change the folder tree still had to report when the start ended.
    bool tree_reported = false;
    QTimer::singleShot(50, Qt::PreciseTimer, &window, [&] { tree_reported = true; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kSafetyNetMs));
    QTRY_VERIFY_WITH_TIMEOUT(tree_reported, kSafetyNetMs);
    // The start's listing is the only one: a second would turn Apply off
    // while the window is already there to be clicked.
    QCOMPARE(counted.Count(FaultyFileSystem::Op::ListFolder), listed_at_start);
    const QString path = Q(sandbox.Path(given.toStdString()));
    const QStringList boxes = reason.isEmpty()
                                  ? QStringList()
                                  : QStringList{"Cannot open folder \"" + path + "\". " + reason};
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Texts(), boxes, kSafetyNetMs);
    auto& tree = Find<ShellTree>(window, "tvShell");
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QCOMPARE(Q(tree.Path()), Q(sandbox.Path(selected.toStdString())));
    const QStringList rows = GridRows(grid);
    QCOMPARE(rows.size(), 40);
    // The three folders hold the same names, so this row cannot tell them apart; the check of the
    // tree's path does that.
    QCOMPARE(rows.front(), "100é.txt|100e.txt");
    QCOMPARE(grid.Position().current_row, row);
    QVERIFY(Find<QPushButton>(window, "btRename").isEnabled());
  }

  // The "file" column picks the branch of the test, and "in_place" says what is put where the log
  // or the table belongs.
  void startupFailuresEndTheProgram_data() {
    QTest::addColumn<QString>("file");      // "executable", "data folder", "log" or "table"
    QTest::addColumn<QString>("in_place");  // what stands where the file should be
    QTest::addColumn<QString>("reason");    // the system's text after the path
    // Its own path unknown, the program knows none of its files.
    QTest::newRow("executable") << "executable"
                                << ""
                                << "";
    QTest::newRow("data folder") << "data folder"
                                 << ""
                                 << "";
    for (const char* file : {"log", "table"}) {
      // Expected in these words on every platform, so unlike the texts above they are not taken
      // from the system.
      QTest::addRow("%s: a folder", file) << file << "folder"
                                          << "Is a directory";
#if !defined(Q_OS_WIN)  // a Windows folder holds neither
      QTest::addRow("%s: a FIFO", file) << file << "fifo"
                                        << "Not a regular file";
      QTest::addRow("%s: a link to /dev/zero", file) << file << "zero"
                                                     << "Not a regular file";
#endif
      QTest::addRow("%s: too large", file) << file << "large"
                                           << "File too large";
    }
  }

  void startupFailuresEndTheProgram() {
    QFETCH(QString, file);
    QFETCH(QString, in_place);
    QFETCH(QString, reason);
    Sandbox sandbox;
    QString expected;
    if (file == "executable") {
      sandbox.WriteTable("e=\xC3\xA9\r\n");
      // Assigns through the base class, which empties just the ProgramFiles part of the paths and
      // leaves the sandbox's other paths as they are.
      static_cast<ProgramFiles&>(sandbox.paths) = ProgramFiles{};
      expected = Q(std::u16string(kUnknownExecutableMessage));
    } else if (file == "data folder") {
      // "blocker" is an ordinary file, so no folder can be created below it, and preparing the
      // data folder must fail.
      sandbox.root.WriteFile("blocker", "");
      sandbox.paths.data_folder = sandbox.Path("blocker/glyphwash/");
      sandbox.paths.log_file = sandbox.Path("blocker/glyphwash/glyphwash.log");
      expected = "Error accessing the application data directory\n" + Q(sandbox.paths.data_folder);
    } else {
      sandbox.root.MakeFolder("data");
      sandbox.root.MakeFolder("data/glyphwash");
      const std::string name = file == "log" ? "data/glyphwash/glyphwash.log" : "bin/glyphwash.ini";
      if (in_place == "folder") sandbox.root.MakeFolder(name);
      if (in_place == "fifo") sandbox.root.MakeFifo(name);
      if (in_place == "zero") sandbox.root.MakeLink(name, "/dev/zero");
      // 1 << 30 is 1,073,741,824 bytes. Being sparse, the file has that length without filling the
      // disk, so the start must refuse it for its size.
      if (in_place == "large") sandbox.root.MakeSparseFile(name, std::size_t{1} << 30);
      const std::u16string& path =
          file == "log" ? sandbox.paths.log_file : sandbox.paths.subst_table;
      expected = "Cannot open file \"" + Q(path) + "\". " + reason;
    }
    RealFileSystem fs;
    ModalAnswerer answerer;
    {
      // The guard takes seconds, the constant is in milliseconds, hence the division.
      const testing::HangGuard guard(kSafetyNetMs / 1000);  // a FIFO must not block the start
      // Goes through RunWindow, not StartedWindow, because these failures come before there is a
      // window; a result other than 0 tells the caller that the start failed.
      QVERIFY(RunWindow(sandbox.paths, fs) != 0);
    }
    // Exactly one box with exactly this text: the start stops at the first failure and does not go
    // on to report others.
    QCOMPARE(answerer.Texts(), QStringList{expected});
    QCOMPARE(answerer.Boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(sandbox.Layout(), std::string());  // no window was built, and none saved its layout
    // A start that fails must not leave new folders behind.
    if (file == "data folder") QVERIFY(!sandbox.root.Exists("blocker/glyphwash"));
    if (file == "executable") QVERIFY(!sandbox.root.Exists("data"));
  }
};

}  // namespace glyphwash

// Supplies main() with the application object that widgets need. The .moc include has to follow
// the class, because Q_OBJECT in a .cpp file needs its generated code compiled into the same unit.
QTEST_MAIN(glyphwash::MainWindowTest)
#include "main_window_test.moc"
