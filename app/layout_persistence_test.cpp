// The main window and the log dialog keep their layout across runs.

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "app/MainWindow.h"
#include "app/ShellTree.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "tests/support/hang_guard.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"
#include "util/layout_values.h"

namespace glyphwash {

using testing::StartedWindow;

namespace {

using testing::Find;
using testing::FrameExtent;
using testing::kSafetyNetMs;
using testing::ModalAnswerer;
using testing::Q;
using testing::Sandbox;
using testing::ShowActive;

using Values = QMap<QString, QString>;

// The layout file's keys below the program's base key, each with its values
// as written ("Origin" -> "dword:00f30216").
QMap<QString, Values> SavedKeys(const Sandbox& sandbox) {
  static const QRegularExpression heading(
      QStringLiteral("^\\[HKEY_CURRENT_USER\\\\Software\\\\Korvane\\\\glyphwash\\\\(.+)\\]$"));
  static const QRegularExpression value(QStringLiteral("^\"([^\"]+)\"=(.*)$"));
  QMap<QString, Values> keys;
  QString key;
  for (const QString& line :
       QString::fromStdString(sandbox.Layout()).split(QRegularExpression("\r?\n"))) {
    if (line.startsWith('[')) {
      const auto match = heading.match(line);
      key = match.hasMatch() ? match.captured(1) : QString();
      if (!key.isEmpty()) keys[key];
    } else if (const auto match = value.match(line); match.hasMatch() && !key.isEmpty()) {
      keys[key][match.captured(1)] = match.captured(2);
    }
  }
  return keys;
}

// A string value as the registry export writes it: quoted, "\" and '"'
// escaped (Windows paths are full of "\").
QString Quoted(QString text) {
  text.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
  return '"' + text + '"';
}

QString Dword(std::uint32_t value) {
  return QStringLiteral("dword:%1").arg(value, 8, 16, QLatin1Char('0'));
}

// The layout file with the line of one value replaced (or removed).
std::string PatchValue(const std::string& layout, const QString& key, const QString& name,
                       const QString& line) {
  QStringList lines = QString::fromStdString(layout).split(QRegularExpression("\r?\n"));
  const QString heading = "[HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\" + key + "]";
  auto at = std::find(lines.begin(), lines.end(), heading);
  if (at == lines.end()) qFatal("no key %s", qPrintable(key));
  for (; at != lines.end() && !at->isEmpty(); ++at) {
    if (!at->startsWith('"' + name + "\"=")) continue;
    if (line.isEmpty()) {
      lines.erase(at);
    } else {
      *at = line;
    }
    return lines.join('\n').toStdString();
  }
  qFatal("no value %s", qPrintable(name));
}

}  // namespace

class LayoutPersistenceTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartSavesExactlyTheControlsKeys() {
    Sandbox sandbox;
    RealFileSystem fs;
    ModalAnswerer answerer;
    {
      StartedWindow window(sandbox.paths, fs);
      QVERIFY(ShowActive(window));
      Find<QWidget>(window, "tvShell").setFocus();
      window.close();
    }
    QVERIFY2(answerer.Boxes().empty(), qPrintable(answerer.Texts().join("; ")));

    const QMap<QString, Values> keys = SavedKeys(sandbox);
    QCOMPARE(keys.keys(), QStringList({"foMain", "foMain\\pnlShell", "foMain\\pnlShell\\tvShell",
                                       "foMain\\pnlToolbar", "foMain\\pnlToolbar\\cbRenamesOnly",
                                       "foMain\\vlRenameList"}));
    QCOMPARE(keys["foMain"].keys(), QStringList({"ActiveControl", "Origin", "Size"}));
    QCOMPARE(keys["foMain"]["Origin"], Dword(534 | 243 << 16));
    QCOMPARE(keys["foMain\\pnlShell"]["Size"], Dword(252 | 452 << 16));
    QCOMPARE(keys["foMain\\pnlToolbar"].keys(), QStringList({"Origin", "Size"}));
    QCOMPARE(keys["foMain\\pnlToolbar\\cbRenamesOnly"], Values({{"State", Dword(0)}}));
    QCOMPARE(keys["foMain\\pnlShell\\tvShell"]["Path"], Quoted(Q(sandbox.Path("desktop"))));
    QCOMPARE(keys["foMain\\vlRenameList"].keys(),
             QStringList({"Col", "ColWidths", "LeftCol", "Row", "TopRow"}));
    QCOMPARE(keys["foMain\\vlRenameList"]["ColWidths"], QStringLiteral("\"282;283\""));

    // The dialog's keys come once it has been opened and closed.
    {
      StartedWindow window(sandbox.paths, fs);
      QVERIFY(ShowActive(window));
      answerer.OnDialog([](QDialog& dialog) { dialog.accept(); });
      Find<QAction>(window, "acOpenLog").trigger();
      QVERIFY(answerer.DialogHandled());
      window.close();
    }
    const QMap<QString, Values> with_dialog = SavedKeys(sandbox);
    QVERIFY(with_dialog.contains("dlgRenameLog"));
    QCOMPARE(with_dialog["dlgRenameLog\\lbRenameLog"].keys(),
             QStringList({"ItemIndex", "TopIndex"}));
    QVERIFY(answerer.Boxes().empty());
  }

  void aSecondStartFindsEverythingWhereItWas() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");  // e=é
    for (const char* file : {"a\xC3\xA9.txt", "b\xC3\xA9.txt", "c\xC3\xA9.txt", "plain.txt"}) {
      sandbox.root.WriteFile(std::string("desktop/work/") + file, "");
    }
    RealFileSystem fs;
    ModalAnswerer answerer;
    {
      StartedWindow window(sandbox.paths, fs);
      QVERIFY(ShowActive(window));
      window.move(40, 30);
      window.resize(720, 560);
      QWidget& splitter = Find<QWidget>(window, "spltFiles");
      QTest::mousePress(&splitter, Qt::LeftButton, {}, QPoint(1, 20));
      QTest::mouseMove(&splitter, QPoint(49, 20));
      QTest::mouseRelease(&splitter, Qt::LeftButton, {}, QPoint(49, 20));
      QCOMPARE(Find<QWidget>(window, "pnlShell").width(), 300);
      QTest::mouseClick(&Find<QCheckBox>(window, "cbRenamesOnly"), Qt::LeftButton);
      auto& tree = Find<ShellTree>(window, "tvShell");
      QVERIFY(tree.SetPath(sandbox.Path("desktop/work")));
      auto& grid = Find<RenameGrid>(window, "vlRenameList");
      QTRY_COMPARE_WITH_TIMEOUT(grid.RowCount(), 4,
                                kSafetyNetMs);  // the title row and three renames
      grid.setFocus();
      QTest::keyClick(&grid, Qt::Key_Down);
      QTest::keyClick(&grid, Qt::Key_Down);
      QCOMPARE(grid.Row(), 3);
      window.close();
    }
    {
      StartedWindow window(sandbox.paths, fs);
      QVERIFY(ShowActive(window));
      QCOMPARE(window.pos(), QPoint(40, 30));
      QCOMPARE(window.size(), QSize(720, 560));
      QCOMPARE(Find<QWidget>(window, "pnlShell").width(), 300);
      QVERIFY(Find<QCheckBox>(window, "cbRenamesOnly").isChecked());
      QCOMPARE(Find<ShellTree>(window, "tvShell").Path(), sandbox.Path("desktop/work"));
      auto& grid = Find<RenameGrid>(window, "vlRenameList");
      QCOMPARE(grid.RowCount(), 4);
      QCOMPARE(grid.Row(), 3);
      QCOMPARE(grid.ColumnWidth(0) + grid.ColumnWidth(1) + 2, grid.viewport()->width());
      window.close();
    }
    // Fewer rows than before: the saved row is clamped to the last one.
    sandbox.root.WriteFile("desktop/work/c\xC3\xA9.txt", "");
    QVERIFY(QFile::remove(Q(sandbox.Path("desktop/work/c\xC3\xA9.txt"))));
    {
      StartedWindow window(sandbox.paths, fs);
      auto& grid = Find<RenameGrid>(window, "vlRenameList");
      QCOMPARE(grid.RowCount(), 3);
      QCOMPARE(grid.Row(), 2);
    }
    QVERIFY2(answerer.Boxes().empty(), qPrintable(answerer.Texts().join("; ")));
  }

  void unreadableValuesAreReportedAndSkipped_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");  // replaces the value's line; empty removes it
    QTest::addColumn<int>("boxes");

    QTest::newRow("an empty width") << "foMain\\vlRenameList"
                                    << "ColWidths"
                                    << "\"ColWidths\"=\"282;;283\"" << 1;
    QTest::newRow("a width that is no number") << "foMain\\vlRenameList"
                                               << "ColWidths"
                                               << "\"ColWidths\"=\"wide;283\"" << 1;
    QTest::newRow("an integer of the wrong type") << "foMain\\pnlShell"
                                                  << "Size"
                                                  << "\"Size\"=\"300\"" << 1;
    QTest::newRow("a missing integer") << "foMain\\pnlShell"
                                       << "Size"
                                       << "" << 1;
    QTest::newRow("damaged data") << "foMain\\pnlToolbar\\cbRenamesOnly"
                                  << "State"
                                  << "\"State\"=dword:zz" << 1;
#if defined(Q_OS_WIN)
    const QString gone = QStringLiteral("C:\\no\\such\\folder");
#else
    const QString gone = QStringLiteral("/no/such/folder");
#endif
    QTest::newRow("a folder that is gone") << "foMain\\pnlShell\\tvShell"
                                           << "Path"
                                           << "\"Path\"=" + Quoted(gone) << 0;
  }

  void unreadableValuesAreReportedAndSkipped() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, line);
    QFETCH(int, boxes);
    Sandbox sandbox;
    RealFileSystem fs;
    ModalAnswerer answerer;
    {
      StartedWindow window(sandbox.paths, fs);
      QVERIFY(ShowActive(window));
      Find<QWidget>(window, "pnlShell").resize(300, 100);  // as the splitter would
      QVERIFY(Find<ShellTree>(window, "tvShell").SetPath(sandbox.Path("desktop/work")));
      window.close();
    }
    sandbox.WriteLayout(PatchValue(sandbox.Layout(), key, name, line));

    StartedWindow window(sandbox.paths, fs);
    // The layout is loaded twice during construction: once for each restore.
    QCOMPARE(answerer.Boxes().size(), std::size_t(2 * boxes));
    for (const auto& box : answerer.Boxes()) {
      QCOMPARE(box.text, QStringLiteral("Registry access error"));
      QCOMPARE(box.icon, QMessageBox::Critical);
    }
    // The damaged control keeps its designed state; the others come back.
    const bool shell_damaged = key == "foMain\\pnlShell";
    QCOMPARE(Find<QWidget>(window, "pnlShell").width(), shell_damaged ? 252 : 300);
    const bool tree_damaged = key.endsWith("tvShell");
    QCOMPARE(Find<ShellTree>(window, "tvShell").Path(),
             sandbox.Path(tree_damaged ? "desktop" : "desktop/work"));
  }

  void aStoreThatIsNoRegularFileIsNeitherReadNorReplaced_data() {
    QTest::addColumn<QString>("in_place");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("too large") << "large";
  }

  // As with a store that cannot be read for any other reason: every control
  // reports it and keeps its designed layout, and nothing replaces the file.
  void aStoreThatIsNoRegularFileIsNeitherReadNorReplaced() {
#ifdef Q_OS_WIN
    QSKIP("FIFOs, links to /dev/zero and lstat are POSIX's: checked on Linux only");
#else
    QFETCH(QString, in_place);
    Sandbox sandbox;
    sandbox.root.MakeFolder("config");
    sandbox.root.MakeFolder("config/Korvane");
    const std::string store(Sandbox::kLayoutFile);
    if (in_place == "fifo") sandbox.root.MakeFifo(store);
    if (in_place == "zero") sandbox.root.MakeLink(store, "/dev/zero");
    if (in_place == "large") sandbox.root.MakeSparseFile(store, std::size_t{1} << 30);
    struct stat before {};
    QCOMPARE(lstat(sandbox.root.PathOf(store).c_str(), &before), 0);
    RealFileSystem fs;
    ModalAnswerer answerer;
    {
      const testing::HangGuard guard(kSafetyNetMs / 1000);  // a FIFO must not block the start
      StartedWindow window(sandbox.paths, fs);
      QCOMPARE(window.pos(), QPoint(534, 243));
      QCOMPARE(Find<QWidget>(window, "pnlShell").width(), 252);
      QVERIFY(ShowActive(window));
      window.close();
    }
    QVERIFY(!answerer.Boxes().empty());
    for (const auto& box : answerer.Boxes()) {
      QCOMPARE(box.text, QStringLiteral("Registry access error"));
    }
    struct stat after {};
    QCOMPARE(lstat(sandbox.root.PathOf(store).c_str(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
#endif
  }

  void absurdGeometryIsFittedToTheScreenAndSavedFitted_data() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QString>("keys");    // separated by "|"
    QTest::addColumn<QString>("size");    // the stored Size of each
    QTest::addColumn<QSize>("expected");  // the window's size; invalid: as saved before
    QTest::newRow("window of no size") << "foMain"
                                       << "dword:00000000" << QSize(440, 300);
    QTest::newRow("window of 65535 x 65535") << "foMain"
                                             << "dword:ffffffff" << screen.size();
    QTest::newRow("folder panel as wide as can be") << "foMain\\pnlShell"
                                                    << "dword:7fff7fff" << QSize();
    QTest::newRow("bottom bar as high as can be") << "foMain\\pnlToolbar"
                                                  << "dword:7fff7fff" << QSize();
    QTest::newRow("both panels as large as can be") << "foMain\\pnlShell|foMain\\pnlToolbar"
                                                    << "dword:7fff7fff" << QSize();
    QTest::newRow("panels of no size") << "foMain\\pnlShell|foMain\\pnlToolbar"
                                       << "dword:00000000" << QSize();
  }

  // The window lies wholly on the screen, no smaller than its minimum, the
  // tree and the list are usable (100 pixels each way), the bottom bar is as
  // high as its controls, and what is saved at close is what was shown, not the
  // absurd value.
  void absurdGeometryIsFittedToTheScreenAndSavedFitted() {
    QFETCH(QString, keys);
    QFETCH(QString, size);
    QFETCH(QSize, expected);
    Sandbox sandbox;
    RealFileSystem fs;
    ModalAnswerer answerer;
    QSize before;
    {
      StartedWindow window(sandbox.paths, fs);
      window.move(40, 30);
      window.resize(720, 560);
      before = window.size();
      window.close();
    }
    std::string layout = sandbox.Layout();
    for (const QString& key : keys.split('|')) {
      layout = PatchValue(layout, key, "Size", "\"Size\"=" + size);
    }
    sandbox.WriteLayout(layout);

    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowActive(window));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A window as large as the screen leaves room for its frame where that
    // must fit too.
    if (expected == screen.size()) expected -= FrameExtent(window);
    QCOMPARE(window.size(), expected.isValid() ? expected : before);
    QVERIFY(screen.contains(QRect(window.pos(), window.size())));
    for (const char* name : {"tvShell", "vlRenameList"}) {
      auto& pane = Find<QWidget>(window, name);
      const QRect shown(pane.mapTo(&window, QPoint(0, 0)), pane.size());
      QVERIFY2(pane.isVisible() && shown.width() >= 100 && shown.height() >= 100 &&
                   window.rect().contains(shown),
               name);
    }
    QWidget& shell = Find<QWidget>(window, "pnlShell");
    QWidget& toolbar = Find<QWidget>(window, "pnlToolbar");
    for (const char* name : {"cbRenamesOnly", "btRename", "btRollback"}) {
      QVERIFY2(Find<QWidget>(toolbar, name).geometry().bottom() < toolbar.height(), name);
    }
    const QMap<QString, QString> shown{
        {"foMain", Dword(PackPair(window.width(), window.height()))},
        {"foMain\\pnlShell", Dword(PackPair(shell.width(), shell.height()))},
        {"foMain\\pnlToolbar", Dword(PackPair(toolbar.width(), toolbar.height()))}};
    window.close();
    const QMap<QString, Values> saved = SavedKeys(sandbox);
    for (auto it = shown.begin(); it != shown.end(); ++it) {
      QCOMPARE(saved[it.key()]["Size"], it.value());
    }
    QVERIFY2(answerer.Boxes().empty(), qPrintable(answerer.Texts().join("; ")));
  }

  void theLogDialogIsFittedToTheScreen_data() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QString>("size");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("no size") << "dword:00000000" << QSize(431, 120);
    QTest::newRow("65535 x 65535") << "dword:ffffffff" << screen.size();
  }

  void theLogDialogIsFittedToTheScreen() {
    QFETCH(QString, size);
    QFETCH(QSize, expected);
    Sandbox sandbox;
    sandbox.WriteLayout(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "[HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\"
                                       "dlgRenameLog]\r\n\"Origin\"=dword:00000000\r\n"
                                       "\"Size\"=%1\r\n")
                            .arg(size)
                            .toStdString());
    RealFileSystem fs;
    ModalAnswerer answerer;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowActive(window));
    QSize shown;
    QSize frame;
    answerer.OnDialog([&](QDialog& dialog) {
      shown = dialog.size();
      frame = FrameExtent(dialog);
      const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
      QVERIFY(screen.contains(QRect(dialog.pos(), dialog.size())));
      QVERIFY(Find<QWidget>(dialog, "btDeleteSelected").geometry().bottom() < dialog.height());
      dialog.accept();
    });
    Find<QAction>(window, "acOpenLog").trigger();
    QVERIFY(answerer.DialogHandled());
    if (expected == QGuiApplication::primaryScreen()->availableGeometry().size()) expected -= frame;
    QCOMPARE(shown, expected);
    QCOMPARE(SavedKeys(sandbox)["dlgRenameLog"]["Size"],
             Dword(PackPair(expected.width(), expected.height())));
    window.close();
    QVERIFY2(answerer.Boxes().empty(), qPrintable(answerer.Texts().join("; ")));
  }

  void aWindowBeyondThePrimaryScreenComesBackAtZero() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    Sandbox sandbox;
    sandbox.WriteLayout(
        QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\foMain]"
                       "\r\n\"Origin\"=%1\r\n\"Size\"=%2\r\n")
            .arg(Dword(std::uint32_t(screen.width() + 1) | 20u << 16), Dword(700u | 500u << 16))
            .toStdString());
    RealFileSystem fs;
    ModalAnswerer answerer;
    StartedWindow window(sandbox.paths, fs);
    QCOMPARE(window.pos(), QPoint(0, 20));
    QCOMPARE(window.size(), QSize(700, 500));
    QVERIFY(answerer.Boxes().empty());
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::LayoutPersistenceTest)
#include "layout_persistence_test.moc"
