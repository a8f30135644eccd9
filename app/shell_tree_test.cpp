#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <algorithm>

#include "app/ShellTree.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_helpers.h"

namespace glyphwash {

namespace {

using testing::Child;
using testing::ChildTexts;
using testing::kSafetyNetMs;

using testing::kComputer;
using testing::kHome;

// A path with the host's delimiters: the temporary folder's names are
// joined with "/", the tree joins them as the system writes them.
QString HostPath(QString path) {
#if defined(Q_OS_WIN)
  if (!path.startsWith(QStringLiteral("computer:"))) path.replace(u'/', u'\\');
#endif
  return path;
}

// A desktop with visible and hidden sub-folders and a file, and a home.
struct Folders {
  Folders() {
    for (const char* folder : {"desktop", "desktop/beta", "desktop/Alpha", "desktop/Alpha/inner",
                               "desktop/.hidden", "desktop/.hidden/inner", "home", "home/docs"}) {
      root.MakeFolder(folder);
    }
    root.WriteFile("desktop/file.txt", "");
  }
  std::u16string Path(std::string_view name) const {
    return HostPath(QString::fromStdU16String(NameFromBytes(root.PathOf(name)))).toStdU16String();
  }

  testing::TempFolder root;
  RealFileSystem fs;
};

// Two media as the mount table would give them: a stick whose label has a
// space, and a share, each a real folder with sub-folders.
struct Media : Folders {
  Media() {
    for (const char* folder :
         {"media", "media/MY STICK", "media/MY STICK/Music", "media/MY STICK/Music/Album",
          "media/share", "media/share/docs", "media/Another"}) {
      root.MakeFolder(folder);
    }
    mounted = {{Path("media/share"), true}, {Path("media/MY STICK"), false}};
  }
  ShellTree::MediaSource Source() {
    return {[this] {
              ++reads;
              return mounted;
            },
            {}};
  }

  std::vector<MediumFolder> mounted;
  int reads = 0;
};

bool HasIcon(const QTreeWidgetItem* item, const QStyle* style, QStyle::StandardPixmap icon) {
  return item->icon(0).pixmap(16).toImage() == style->standardIcon(icon).pixmap(16).toImage();
}

}  // namespace

class ShellTreeTest : public QObject {
  Q_OBJECT

 private slots:
  void startsOnTheExpandedDesktop() {
    Folders folders;
    ShellTree tree(folders.fs, folders.Path("desktop"), folders.Path("home"));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* desktop = tree.topLevelItem(0);
    QVERIFY(desktop->isExpanded());
    QCOMPARE(tree.currentItem(), desktop);
    QVERIFY(tree.Path() == folders.Path("desktop"));
    QCOMPARE(ChildTexts(desktop), QStringList({"Alpha", "beta", kHome, kComputer}));
    QVERIFY(!tree.rootIsDecorated());
    QCOMPARE(tree.indentation(), 19);

    tree.setCurrentItem(Child(desktop, kComputer));
    QVERIFY(tree.Path() == ShellTree::kComputerPath);
    tree.currentItem()->setExpanded(true);
#if defined(Q_OS_WIN)
    // The shell's known folders, then the drives.
    const QStringList places = ChildTexts(tree.currentItem());
    QCOMPARE(places.mid(0, 4), QStringList({"Documents", "Music", "Pictures", "Downloads"}));
    QVERIFY2(std::any_of(places.begin(), places.end(),
                         [](const QString& place) { return place.endsWith(" (C:)"); }),
             qPrintable(places.join(", ")));
#else
    QCOMPARE(ChildTexts(tree.currentItem()), QStringList({"File System"}));
#endif

    tree.clearSelection();
    QVERIFY(tree.Path().empty());
  }

  void setPathSelectsTheFolder_data() {
    QTest::addColumn<QString>("path");  // "<root>" stands for the temporary folder
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("selected");
    QTest::newRow("below the desktop")
        << "<root>/desktop/Alpha/inner" << true << "<root>/desktop/Alpha/inner";
    QTest::newRow("trailing slash") << "<root>/desktop/Alpha/" << true << "<root>/desktop/Alpha";
    QTest::newRow("below home") << "<root>/home/docs" << true << "<root>/home/docs";
    QTest::newRow("elsewhere, from the root") << "<root>" << true << "<root>";
#if defined(Q_OS_WIN)
    QTest::newRow("a drive") << "C:\\" << true << "C:\\";
    QTest::newRow("letter case as typed")
        << "<root>/DESKTOP/alpha/INNER" << true << "<root>/desktop/Alpha/inner";
#else
    QTest::newRow("the root") << "/" << true << "/";
#endif
    QTest::newRow("computer") << "computer:///" << true << "computer:///";
    QTest::newRow("missing") << "<root>/desktop/missing" << false << "<root>/desktop";
    QTest::newRow("under a hidden folder")
        << "<root>/desktop/.hidden/inner" << false << "<root>/desktop";
    QTest::newRow("a file") << "<root>/desktop/file.txt" << false << "<root>/desktop";
  }

  void setPathSelectsTheFolder() {
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(QString, selected);
    Folders folders;
    const QString root = QString::fromStdU16String(folders.Path(""));
    const auto resolve = [&root](QString text) {
      return HostPath(text.replace(QStringLiteral("<root>/"), root)
                          .replace(QStringLiteral("<root>"), root.chopped(1)));
    };
    ShellTree tree(folders.fs, folders.Path("desktop"), folders.Path("home"));
    QCOMPARE(tree.SetPath(resolve(path).toStdU16String()), found);
    QCOMPARE(QString::fromStdU16String(tree.Path()), resolve(selected));
    for (QTreeWidgetItem* above = tree.currentItem()->parent(); above; above = above->parent()) {
      QVERIFY(above->isExpanded());
    }
  }

  void changeEventComesAfterTheSelectionSettles() {
    Folders folders;
    ShellTree tree(folders.fs, folders.Path("desktop"), folders.Path("home"));
    QSignalSpy changed(&tree, &ShellTree::Changed);
    QVERIFY(tree.SetPath(folders.Path("desktop/Alpha")));
    QVERIFY(tree.SetPath(folders.Path("desktop/beta")));
    // No event loop has run since the two calls, so nothing may have been emitted yet. wait() runs
    // one, and the two selections then arrive as a single signal.
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait());
    QCOMPARE(changed.count(), 1);
  }

  void refreshReadsTheSelectedNodeAgain() {
    Folders folders;
    ShellTree tree(folders.fs, folders.Path("desktop"), folders.Path("home"));
    QTreeWidgetItem* desktop = tree.topLevelItem(0);
    Child(desktop, "Alpha")->setExpanded(true);
    folders.root.MakeFolder("desktop/Gamma");
    folders.root.MakeFolder("desktop/Alpha/more");
    QCOMPARE(ChildTexts(desktop), QStringList({"Alpha", "beta", kHome, kComputer}));

    tree.RefreshSelected();
    QCOMPARE(ChildTexts(desktop), QStringList({"Alpha", "beta", "Gamma", kHome, kComputer}));
    QTreeWidgetItem* alpha = Child(desktop, "Alpha");
    QVERIFY(alpha->isExpanded());
    QCOMPARE(ChildTexts(alpha), QStringList({"inner", "more"}));
    QCOMPARE(tree.currentItem(), desktop);
  }

  // The window's tree: the desktop waits for its listing's sub-folders, and
  // a node read before takes its listing's in place of a read of its own.
  void takesTheSubFoldersAListingRead() {
    Folders folders;
    ShellTree tree(folders.fs, folders.Path("desktop"), folders.Path("home"), nullptr,
                   ShellTree::DesktopFolders::FromListing);
    QTreeWidgetItem* desktop = tree.topLevelItem(0);
    QCOMPARE(ChildTexts(desktop), QStringList({kHome, kComputer}));
    // The listing's names, in the order it read them: not the folder's.
    const std::vector<std::u16string> listed = {u"zeta", u"Alpha"};
    tree.TakeListedFolders(folders.Path("desktop"), &listed);
    QCOMPARE(ChildTexts(desktop), QStringList({"Alpha", "zeta", kHome, kComputer}));
    tree.EnsureDesktopRead();  // brought by the listing: not read again
    QCOMPARE(ChildTexts(desktop), QStringList({"Alpha", "zeta", kHome, kComputer}));

    // A node never opened stays to be read when it opens.
    QTreeWidgetItem* alpha = Child(desktop, "Alpha");
    const std::vector<std::u16string> inner = {u"from the listing"};
    tree.TakeListedFolders(folders.Path("desktop/Alpha"), &inner);
    alpha->setExpanded(true);
    QCOMPARE(ChildTexts(alpha), QStringList({"inner"}));
    // Read before: its open sub-folders stay open, and so do Home and Computer.
    QTreeWidgetItem* home = Child(desktop, kHome);
    home->setExpanded(true);
    const std::vector<std::u16string> more = {u"zeta", u"Alpha", u"beta"};
    tree.TakeListedFolders(folders.Path("desktop"), &more);
    QCOMPARE(ChildTexts(desktop), QStringList({"Alpha", "beta", "zeta", kHome, kComputer}));
    QVERIFY(Child(desktop, "Alpha")->isExpanded() && home->isExpanded());
    QCOMPARE(ChildTexts(Child(desktop, "Alpha")), QStringList({"inner"}));
    QCOMPARE(ChildTexts(home), QStringList({"docs"}));
    // A listing that ended early leaves the node as it was.
    tree.TakeListedFolders(folders.Path("desktop"), nullptr);
    QCOMPARE(ChildTexts(desktop), QStringList({"Alpha", "beta", "zeta", kHome, kComputer}));
  }

  // A desktop whose listing ended early reads its sub-folders itself.
  void aDesktopWithoutItsListingReadsItself() {
    Folders folders;
    ShellTree tree(folders.fs, folders.Path("desktop"), folders.Path("home"), nullptr,
                   ShellTree::DesktopFolders::FromListing);
    tree.TakeListedFolders(folders.Path("desktop"), nullptr);
    QCOMPARE(ChildTexts(tree.topLevelItem(0)), QStringList({"Alpha", "beta", kHome, kComputer}));
  }

  void mediaAreNodesOfTheirOwn() {
    Media media;
    ShellTree tree(media.fs, media.Path("desktop"), media.Path("home"), nullptr,
                   ShellTree::DesktopFolders::Read, media.Source());
    QTreeWidgetItem* desktop = tree.topLevelItem(0);
    QCOMPARE(ChildTexts(desktop),
             QStringList({"Alpha", "beta", kHome, kComputer, "MY STICK", "share"}));
    QTreeWidgetItem* stick = Child(desktop, "MY STICK");
    QTreeWidgetItem* share = Child(desktop, "share");
    QVERIFY(!HasIcon(stick, tree.style(), QStyle::SP_DriveNetIcon));  // the check tells them apart
    QVERIFY(HasIcon(stick, tree.style(), QStyle::SP_DriveHDIcon));
    QVERIFY(HasIcon(share, tree.style(), QStyle::SP_DriveNetIcon));
    tree.setCurrentItem(stick);
    QVERIFY(tree.Path() == media.Path("media/MY STICK"));
    stick->setExpanded(true);
    QCOMPARE(ChildTexts(stick), QStringList({"Music"}));

    // A folder on the stick is found from the stick's node, not through
    // Computer > File System.
    QVERIFY(tree.SetPath(media.Path("media/MY STICK/Music/Album")));
    QVERIFY(tree.Path() == media.Path("media/MY STICK/Music/Album"));
    QCOMPARE(tree.currentItem()->parent()->parent(), stick);
    QVERIFY(!tree.SetPath(media.Path("media/MY STICK/missing")));
  }

  // A stick pulled out takes its node along, and the selection inside it
  // goes to the desktop node; one plugged in comes in order; the others stay
  // as they were, opened.
  void refreshFollowsTheMounts() {
    Media media;
    ShellTree tree(media.fs, media.Path("desktop"), media.Path("home"), nullptr,
                   ShellTree::DesktopFolders::Read, media.Source());
    QTreeWidgetItem* desktop = tree.topLevelItem(0);
    QTreeWidgetItem* share = Child(desktop, "share");
    share->setExpanded(true);
    QVERIFY(tree.SetPath(media.Path("media/MY STICK/Music")));
    QSignalSpy changed(&tree, &ShellTree::Changed);
    QVERIFY(changed.wait());

    media.mounted = {{media.Path("media/share"), true}, {media.Path("media/Another"), false}};
    tree.RefreshMedia();
    QCOMPARE(ChildTexts(desktop),
             QStringList({"Alpha", "beta", kHome, kComputer, "Another", "share"}));
    QCOMPARE(tree.currentItem(), desktop);
    QVERIFY(tree.Path() == media.Path("desktop"));
    QVERIFY(changed.wait());
    QCOMPARE(Child(desktop, "share"), share);
    QVERIFY(share->isExpanded());
    QCOMPARE(ChildTexts(share), QStringList({"docs"}));

    // A selection elsewhere stays where it is.
    QVERIFY(tree.SetPath(media.Path("desktop/Alpha")));
    media.mounted.clear();
    tree.RefreshMedia();
    QCOMPARE(ChildTexts(desktop), QStringList({"Alpha", "beta", kHome, kComputer}));
    QVERIFY(tree.Path() == media.Path("desktop/Alpha"));
  }

  void rightClickSelects() {
    Folders folders;
    ShellTree tree(folders.fs, folders.Path("desktop"), folders.Path("home"));
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree, kSafetyNetMs));
    QTreeWidgetItem* beta = Child(tree.topLevelItem(0), "beta");
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.visualItemRect(beta).center());
    QCOMPARE(tree.currentItem(), beta);
    QVERIFY(tree.Path() == folders.Path("desktop/beta"));
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::ShellTreeTest)
#include "shell_tree_test.moc"
