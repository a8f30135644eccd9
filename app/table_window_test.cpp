#include <QAction>
#include <QDesktopServices>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/MainWindow.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "renamelist/subst_table.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"
#include "tests/support/work_window.h"

#if defined(Q_OS_WIN)
#include "platform/name_codec.h"
#include "platform/win32/win32_text.h"
#endif

namespace glyphwash {

using testing::StartedWindow;

namespace {

using testing::FaultyFileSystem;
using testing::Find;
using testing::GridRows;
using testing::kSafetyNetMs;
using testing::ModalAnswerer;
using testing::Q;
using testing::Sandbox;
using testing::ShowWork;
using testing::When;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const std::string kCafe = "caf\xC3\xA9.txt";                                         // café.txt
const std::string kMoskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt";  // Москва.txt
const std::string kSmile = "\xF0\x9F\x98\x80";                                       // U+1F600

// Stands in for the desktop's editor: records what it was asked to open.
class EditorStub : public QObject {
  Q_OBJECT

 public:
  EditorStub() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~EditorStub() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened << url; }
};

// The window on the work folder, shown and active.
class Window : public testing::WorkWindow {
 public:
  using WorkWindow::WorkWindow;

  QAction& Item(const char* name) { return Find<QAction>(window, name); }
  // The note whole: joined notes may show cut short, their tooltip not.
  QString Note() {
    auto& note = Find<QLabel>(window, "lblClashes");
    return note.toolTip().isEmpty() ? note.text() : note.toolTip();
  }
  QString Checked() {
    for (QAction* item : Find<QMenu>(window, "mnTable").actions()) {
      if (item->isChecked()) return item->objectName();
    }
    return {};
  }
  // The new name proposed for `old_name`, and its tooltip.
  int Row(const std::string& old_name) {
    const QAbstractItemModel& model = *Grid().model();
    for (int row = 0; row < model.rowCount(); ++row) {
      if (model.index(row, 0).data().toString() == Q(old_name)) return row;
    }
    return -1;
  }
  QString NewName(const std::string& old_name) {
    return Grid().model()->index(Row(old_name), 1).data().toString();
  }
  QString ToolTip(const std::string& old_name) {
    return Grid().model()->index(Row(old_name), 1).data(Qt::ToolTipRole).toString();
  }
};

// A table written elsewhere and renamed over the user's, as editors save.
// On Windows a rename never replaces a file unless asked to, and editors ask.
void SaveOwnTableByRename(Sandbox& sandbox, const std::string& bytes) {
  sandbox.root.WriteFile("saved.ini", bytes);
  const std::string saved = sandbox.root.PathOf("saved.ini");
  const std::string table = sandbox.root.PathOf(Sandbox::kOwnTable);
#if defined(Q_OS_WIN)
  QVERIFY(MoveFileExW(win32::SystemPath(NameFromBytes(saved)).c_str(),
                      win32::SystemPath(NameFromBytes(table)).c_str(),
                      MOVEFILE_REPLACE_EXISTING) != 0);
#else
  QVERIFY(std::rename(saved.c_str(), table.c_str()) == 0);
#endif
}

}  // namespace

class TableWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The user's own table takes the installation's place at start, and
  // "Use table" says which is in use; without the file "My own table" is off.
  void theOwnTableWinsAtStart_data() {
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("checked");
    QTest::newRow("own table") << true << QStringLiteral("cafx.txt")
                               << QStringLiteral("mnTableOwn");
    QTest::newRow("none of one's own")
        << false << QStringLiteral("cafe.txt") << QStringLiteral("mnTableDefault");
  }
  void theOwnTableWinsAtStart() {
    QFETCH(bool, own);
    QFETCH(QString, proposal);
    QFETCH(QString, checked);
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    if (own) sandbox.WriteOwnTable("x=\xC3\xA9\r\n");
    sandbox.root.WriteFile(Sandbox::InWork(kCafe), "");
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), proposal, kSafetyNetMs);
    QCOMPARE(w.Checked(), checked);
    QCOMPARE(w.Item("mnTableOwn").isEnabled(), own);
    QVERIFY(w.Item("mnEditTable").isEnabled());
    QCOMPARE(w.Item("mnEditTable").text(), QStringLiteral("E&dit table..."));
  }

  // With no configuration folder there is nowhere to keep a table.
  void editTableIsOffWithoutAConfigurationFolder() {
    Sandbox sandbox;
    sandbox.paths.user_table.clear();
    Window w(sandbox);
    QVERIFY(!w.Item("mnEditTable").isEnabled());
    QVERIFY(w.Item("mnEditTable").toolTip().contains(QStringLiteral("configuration folder")));
    QVERIFY(!w.Item("mnTableOwn").isEnabled());
  }

  // Edit table... makes the user's table, folder and all, as a copy of the
  // table in use, puts it in use and opens it; one that exists is kept as
  // it is.
  void editTableCopiesTheTableInUseAndKeepsAnExistingOne() {
    Sandbox sandbox;
    const std::string installed = std::string(Sandbox::kBom) + "e=\xC3\xA9\r\n";
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile(Sandbox::InWork(kCafe), "");
    EditorStub editor;
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafe.txt"), kSafetyNetMs);
    QVERIFY(!sandbox.root.Exists("config/glyphwash"));

    w.Item("mnEditTable").trigger();
    QCOMPARE(sandbox.root.ReadFile(Sandbox::kOwnTable), installed);
    const QUrl own = QUrl::fromLocalFile(Q(sandbox.root.PathOf(Sandbox::kOwnTable)));
    QCOMPARE(editor.opened, QList<QUrl>({own}));
    QVERIFY(w.Item("mnTableOwn").isEnabled());
    QCOMPARE(w.Checked(), QStringLiteral("mnTableOwn"));

    // Edited since: a second Edit table... opens it as it is.
    sandbox.WriteOwnTable("y=\xC3\xA9\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafy.txt"), kSafetyNetMs);
    w.Item("mnTableDefault").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafe.txt"), kSafetyNetMs);
    w.Item("mnEditTable").trigger();
    QCOMPARE(sandbox.root.ReadFile(Sandbox::kOwnTable),
             std::string(Sandbox::kBom) + "y=\xC3\xA9\r\n");
    QCOMPARE(editor.opened, QList<QUrl>({own, own}));
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafy.txt"), kSafetyNetMs);
    QCOMPARE(w.Checked(), QStringLiteral("mnTableOwn"));
  }

  // Made while "Every script to ASCII" is in use, the user's table is a copy
  // of the ASCII table, and as such still marks what it leaves outside ASCII.
  void editTableOnTheAsciiTableCopiesIt() {
    Sandbox sandbox;
    const std::string ascii = ReadWhole(GLYPHWASH_ASCII_TABLE);
    sandbox.root.WriteFile("bin/glyphwash-ascii.ini", ascii);
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile(Sandbox::InWork("a" + kSmile + ".txt"), "");
    EditorStub editor;
    Window w(sandbox);
    w.Item("mnTableAscii").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.Note(), QStringLiteral("1 name keeps letters outside ASCII"),
                              kSafetyNetMs);
    w.Item("mnEditTable").trigger();
    QVERIFY(sandbox.root.ReadFile(Sandbox::kOwnTable) == ascii);
    QTRY_COMPARE_WITH_TIMEOUT(w.Checked(), QStringLiteral("mnTableOwn"), kSafetyNetMs);
    QCOMPARE(w.Note(), QStringLiteral("1 name keeps letters outside ASCII"));
    // Changed, it promises nothing.
    sandbox.WriteOwnTable("e=\xC3\xA9\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(w.Note(), QString(), kSafetyNetMs);
  }

  // A save of the user's table shows at once, without a restart: written
  // in place, or renamed over it as editors do.
  void anEditOnDiskIsUsedWithoutARestart() {
    Sandbox sandbox;
    sandbox.WriteOwnTable("x=\xC3\xA9\r\n");
    sandbox.root.WriteFile(Sandbox::InWork(kCafe), "");
    ModalAnswerer answerer;
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafx.txt"), kSafetyNetMs);
    sandbox.WriteOwnTable("y=\xC3\xA9\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafy.txt"), kSafetyNetMs);
    SaveOwnTableByRename(sandbox, std::string(Sandbox::kBom) + "z=\xC3\xA9\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafz.txt"), kSafetyNetMs);
    // And again, on the file that took the old one's place.
    SaveOwnTableByRename(sandbox, std::string(Sandbox::kBom) + "w=\xC3\xA9\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafw.txt"), kSafetyNetMs);
    QCOMPARE(answerer.Texts(), QStringList());
  }

  // A save the file system refuses to read (larger than a table may be)
  // keeps the table in use and says so, once per change; F5 reads it again
  // and says so again; a good save is taken after it.
  void aBrokenEditKeepsTheOldTable() {
    Sandbox sandbox;
    sandbox.WriteOwnTable("x=\xC3\xA9\r\n");
    sandbox.root.WriteFile(Sandbox::InWork(kCafe), "");
    ModalAnswerer answerer;
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafx.txt"), kSafetyNetMs);
    SaveOwnTableByRename(sandbox, std::string(kSubstTableSizeLimit + 1, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Boxes().size(), std::size_t{1}, kSafetyNetMs);
    const QString text = answerer.Texts().front();
    // The path as the window names it, with the host's delimiters.
    QVERIFY2(text.contains(QString::fromStdU16String(sandbox.paths.user_table)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("File too large")), qPrintable(text));
    QCOMPARE(w.NewName(kCafe), QStringLiteral("cafx.txt"));
    QCOMPARE(w.Checked(), QStringLiteral("mnTableOwn"));
    // The editor's swap file beside it is news to the watcher, not to the
    // user: the table is read again (the folder's new file shows) and found
    // as broken as before, without a second message.
    sandbox.root.WriteFile(Sandbox::InWork("new.txt"), "");
    sandbox.root.WriteFile("config/glyphwash/.glyphwash.ini.swp", "");
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName("new.txt"), QStringLiteral("new.txt"), kSafetyNetMs);
    QCOMPARE(answerer.Boxes().size(), std::size_t{1});

    Find<QAction>(w.window, "mnRefresh").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Boxes().size(), std::size_t{2}, kSafetyNetMs);
    QCOMPARE(w.NewName(kCafe), QStringLiteral("cafx.txt"));

    SaveOwnTableByRename(sandbox, std::string(Sandbox::kBom) + "y=\xC3\xA9\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafy.txt"), kSafetyNetMs);
    QCOMPARE(answerer.Boxes().size(), std::size_t{2});
  }

  // A save while Apply runs is read once the batch has ended: the batch
  // renames as it was listed, and the listing that follows it, with no F5,
  // proposes with the new table (for a file that came meanwhile).
  void aSaveDuringApplyIsReadAfterIt() {
    Sandbox sandbox;
    sandbox.WriteOwnTable("e=\xC3\xA9\r\n");
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i) {
      sandbox.root.WriteFile(Sandbox::InWork("caf\xC3\xA9" + std::to_string(i) + ".txt"), "");
    }
    RealFileSystem real;
    FaultyFileSystem fs{real};
    StartedWindow window(sandbox.paths, fs);
    ModalAnswerer answerer;
    const auto release = qScopeGuard([&] { fs.Release(); });
    QVERIFY(ShowWork(window, sandbox));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), kFiles, kSafetyNetMs);
    QSignalSpy saved(window.findChild<QFileSystemWatcher*>(), &QFileSystemWatcher::fileChanged);

    fs.HoldAfter(FaultyFileSystem::Op::Rename, 5);
    When(
        window, [&] { return fs.Held(); },
        [&] {
          sandbox.root.WriteFile(Sandbox::InWork(kCafe), "");
          sandbox.WriteOwnTable("x=\xC3\xA9\r\n");
          // Released once the window has heard of it, the batch still running.
          When(
              window, [&] { return saved.count() > 0; }, [&] { fs.Release(); });
        });
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);
    QVERIFY(saved.count() > 0);
    for (int i = 0; i < kFiles; ++i) {
      QVERIFY(sandbox.root.Exists(Sandbox::InWork("cafe" + std::to_string(i) + ".txt")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), kFiles + 1, kSafetyNetMs);
    QVERIFY(GridRows(grid).contains(Q(kCafe) + QStringLiteral("|cafx.txt")));
    QCOMPARE(answerer.Texts(), QStringList());
  }

  // "Every script to ASCII" gives the ASCII table's proposals; what it
  // leaves outside ASCII is counted in the note and named in the tooltip,
  // after the clash it may have. Back on Latin letters, none of it.
  void theAsciiTableMarksWhatStaysOutsideAscii() {
    Sandbox sandbox;
    sandbox.root.WriteFile("bin/glyphwash-ascii.ini", ReadWhole(GLYPHWASH_ASCII_TABLE));
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    const std::string plain = "e" + kSmile + ".txt";
    const std::string accented = "\xC3\xA9" + kSmile + ".txt";  // é😀.txt -> e😀.txt
    for (const std::string& file : {kMoskva, plain, accented}) {
      sandbox.root.WriteFile(Sandbox::InWork(file), "");
    }
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(w.Note(), QStringLiteral("1 name clashes"), kSafetyNetMs);
    QCOMPARE(w.NewName(kMoskva), Q(kMoskva));

    w.Item("mnTableAscii").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kMoskva), QStringLiteral("Moskva.txt"), kSafetyNetMs);
    QCOMPARE(w.Checked(), QStringLiteral("mnTableAscii"));
    QTRY_COMPARE_WITH_TIMEOUT(
        w.Note(), QStringLiteral("1 name clashes \u00B7 2 names keep letters outside ASCII"),
        kSafetyNetMs);
    const QString outside = QStringLiteral("outside ASCII: \"") + Q(kSmile) + u'"';
    QCOMPARE(w.ToolTip(plain), outside);
    QCOMPARE(w.ToolTip(accented), QStringLiteral("This name is already taken by \"") + Q(plain) +
                                      u'"' + u'\n' + outside);
    QCOMPARE(w.ToolTip(kMoskva), QString());

    w.Item("mnTableDefault").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kMoskva), Q(kMoskva), kSafetyNetMs);
    QCOMPARE(w.Note(), QStringLiteral("1 name clashes"));
    QCOMPARE(w.ToolTip(plain), QString());
  }

  // A chosen table that cannot be read leaves the one in use, and says why.
  void aChosenTableThatCannotBeReadKeepsTheOneInUse() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile(Sandbox::InWork(kCafe), "");
    ModalAnswerer answerer;
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(w.NewName(kCafe), QStringLiteral("cafe.txt"), kSafetyNetMs);
    // No ASCII table beside the program, nor where an installation keeps it.
    w.Item("mnTableAscii").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Boxes().size(), std::size_t{1}, kSafetyNetMs);
    QVERIFY2(answerer.Texts().front().contains(QStringLiteral("glyphwash-ascii.ini")),
             qPrintable(answerer.Texts().front()));
    QCOMPARE(w.Checked(), QStringLiteral("mnTableDefault"));
    QCOMPARE(w.NewName(kCafe), QStringLiteral("cafe.txt"));
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::TableWindowTest)
#include "table_window_test.moc"
