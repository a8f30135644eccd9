/*
 * Tests the Ctrl+L folder box and F5 refresh of the main window against a real file system in a
 * sandbox. One test types a path per data row, then checks the tree's selection, the message shown
 * and, for a share, the grid's listing. The other unmounts a share under a running window. Both
 * rely on a faked mount table that must be written before the window starts, and on a dialog
 * handler that must be set before the key that opens the dialog. Tree changes are compared at
 * once, while grid listings are polled because they may arrive later.
 */
#include <unistd.h>

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellTree.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"

namespace glyphwash {

namespace {

using testing::Child;
using testing::ChildTexts;
using testing::Find;
using testing::GridRows;
using testing::kSafetyNetMs;
using testing::ModalAnswerer;
using testing::Press;
using testing::Q;
using testing::Sandbox;
using testing::ShowActive;
using testing::StartedWindow;

// A share of the user's, mounted (as the mount table says) at home/server.
void WriteMountTable(Sandbox& sandbox, bool share_mounted) {
  sandbox.WriteTable("E=\xC3\x89\r\ne=\xC3\xA9\xC3\xAB\r\n");  // E=É, e=éë
  // The root mount has ID 22, and the share's line below names 22 as its parent, so the two lines
  // form a consistent tree.
  std::string table = "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n";
  if (share_mounted) {
    // The mount point must be the sandbox's absolute path, and user_id the uid running the test,
    // which marks the share as this user's own.
    table += "73 22 0:60 / " + sandbox.root.PathOf("home/server") +
             " rw,nosuid,nodev - fuse.sshfs me@server:/srv rw,user_id=" + std::to_string(getuid()) +
             ",group_id=0\n";
  }
  // A second call rewrites the same file, so a window already started on this path finds the new
  // table at its next refresh.
  sandbox.root.WriteFile("mountinfo", table);
  sandbox.paths.mount_table = sandbox.Path("mountinfo");
}

}  // namespace

class GoToFolderTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows with a message leave the selection empty, as a refused path must not move the tree off
  // the desktop.
  void ctrlLSelectsTheTypedFolder_data() {
    QTest::addColumn<QString>("typed");     // "<root>" stands for the sandbox's folder
    QTest::addColumn<QString>("selected");  // relative to the root; the desktop stays when empty
    QTest::addColumn<QString>("box");       // the message's text; none when empty
    QTest::newRow("below home, from ~") << "~/music/"
                                        << "home/music"
                                        << "";
    // Tidying drops "." and the doubled slash and lets ".." cancel the "work" before it, which
    // leaves desktop/work.
    QTest::newRow("tidied") << "<root>/desktop/./work//../work"
                            << "desktop/work"
                            << "";
    QTest::newRow("on a share, from its node") << "~/server/Album"
                                               << "home/server/Album"
                                               << "";
    QTest::newRow("missing") << "<root>/desktop/gone"
                             << ""
                             << "Cannot open folder \"<root>/desktop/gone\". "
                                "No such file or directory";
    // The message names the path with "~" already expanded, unlike the relative row below, which
    // quotes the text as typed.
    QTest::newRow("a file") << "~/notes.txt"
                            << ""
                            << "Cannot open folder \"<root>/home/notes.txt\". Not a directory";
    QTest::newRow("hidden") << "~/.cache"
                            << ""
                            << "Cannot open folder \"<root>/home/.cache\". The folder tree shows "
                               "no hidden folders and no links to folders";
    QTest::newRow("relative") << "music"
                              << ""
                              << "Cannot open folder \"music\". Type a whole path, beginning "
                                 "with \"/\" or \"~\".";
  }

  void ctrlLSelectsTheTypedFolder() {
    QFETCH(QString, typed);
    QFETCH(QString, selected);
    QFETCH(QString, box);
    Sandbox sandbox;
    // Parents come before their children, so home/server exists before Album is made in it.
    for (const char* folder : {"home/music", "home/.cache", "home/server", "home/server/Album"}) {
      sandbox.root.MakeFolder(folder);
    }
    sandbox.root.WriteFile("home/notes.txt", "");
    sandbox.root.WriteFile("home/server/Album/Noël.mp3", "");
    WriteMountTable(sandbox, true);
    // Cuts the closing slash, as the rows write "<root>/desktop" with a slash of their own.
    const QString root = Q(sandbox.root.PathOf("")).chopped(1);
    typed.replace(QStringLiteral("<root>"), root);
    box.replace(QStringLiteral("<root>"), root);
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowActive(window));
    auto& tree = Find<ShellTree>(window, "tvShell");

    ModalAnswerer answerer;
    // Set before the key press, because the dialog has to be answered while Press is still
    // running.
    answerer.OnDialog([&](QDialog& dialog) {
      QCOMPARE(dialog.objectName(), QStringLiteral("dlgGoTo"));
      auto& field = *dialog.findChild<QLineEdit*>();
      QCOMPARE(field.text(), Q(sandbox.Path("desktop")));  // the folder shown, to edit
      QCOMPARE(field.selectedText(), field.text());        // typing replaces it
      QTest::keyClicks(&field, typed);
      QTest::keyClick(&field, Qt::Key_Return);
    });
    Press(Qt::Key_L, Qt::ControlModifier);
    // Without this, a dialog that never opened would skip the checks in the handler unnoticed.
    QVERIFY(answerer.DialogHandled());
    QCOMPARE(answerer.Texts(), box.isEmpty() ? QStringList() : QStringList({box}));
    const std::u16string want =
        sandbox.Path(selected.isEmpty() ? "desktop" : selected.toStdString());
    QCOMPARE(Q(tree.Path()), Q(want));
    if (selected.startsWith(QStringLiteral("home/server"))) {
      // Found from the share's own node, and listed as any folder is.
      QTreeWidgetItem* share = Child(tree.topLevelItem(0), QStringLiteral("server"));
      QVERIFY(share);
      QCOMPARE(tree.currentItem()->parent(), share);
      // "ë" becomes "e" by the table's second line. The listing is polled for, up to the safety
      // limit.
      QTRY_COMPARE_WITH_TIMEOUT(GridRows(Find<RenameGrid>(window, "vlRenameList")),
                                QStringList({"Noël.mp3|Noel.mp3"}), kSafetyNetMs);
    }
  }

  // The share goes from the mount table: F5 takes its node away and lists
  // the desktop, where the selection went.
  void f5DropsAShareNoLongerMounted() {
    Sandbox sandbox;
    sandbox.root.MakeFolder("home/server");
    sandbox.root.MakeFolder("home/server/Album");
    sandbox.root.WriteFile("home/server/Album/Noël.mp3", "");
    sandbox.root.WriteFile("desktop/Été.txt", "");
    WriteMountTable(sandbox, true);
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowActive(window));
    auto& tree = Find<ShellTree>(window, "tvShell");
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    // Used again after F5, so the refresh has to keep this top item and change only its children.
    QTreeWidgetItem* desktop = tree.topLevelItem(0);
    QCOMPARE(ChildTexts(desktop), QStringList({"work", "Home", "Computer", "server"}));
    QVERIFY(tree.SetPath(sandbox.Path("home/server/Album")));
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), QStringList({"Noël.mp3|Noel.mp3"}), kSafetyNetMs);
    QCOMPARE(tree.currentItem()->parent(), Child(desktop, QStringLiteral("server")));

    WriteMountTable(sandbox, false);
    Press(Qt::Key_F5);
    // Compared without waiting: the node must be gone and the selection moved by the time Press
    // returns.
    QCOMPARE(ChildTexts(desktop), QStringList({"work", "Home", "Computer"}));
    QCOMPARE(Q(tree.Path()), Q(sandbox.Path("desktop")));
    // The folder "work" holds no letter of the table and keeps its name, while both accented
    // letters of "Été" are replaced.
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), QStringList({"work|work", "Été.txt|Ete.txt"}),
                              kSafetyNetMs);
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::GoToFolderTest)
#include "go_to_folder_test.moc"
