#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/MainWindow.h"
#include "app/ShellTree.h"
#include "platform/name_codec.h"
#include "renamelist/RenameGrid.h"
#include "renamelist/legacy_names.h"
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
using testing::Q;
using testing::Sandbox;

// Names as an old Windows machine wrote them, in CP1252: not UTF-8.
const std::string kEte = "\xE9t\xE9.txt";   // été.txt
const std::string kCafe = "caf\xE9.txt";    // café.txt
const std::string kNoCp1252 = "x\x81.txt";  // 0x81 is no character in CP1252
// A table that takes the accents off e.
const std::string kTable = "e=\xC3\xA9\xC3\xA8\r\n";  // e=éè

// Windows keeps every name in UTF-16 (NTFS, and the drivers of FAT and the
// shares convert): no name there is in an 8-bit code page to be read.
#if defined(Q_OS_WIN)
#define SKIP_WHERE_NAMES_ARE_UTF16() \
  QSKIP("Windows names are UTF-16: none is left in an 8-bit code page to be read")
#else
#define SKIP_WHERE_NAMES_ARE_UTF16()
#endif

// The old-name cell of a name made of these bytes: the grid shows it as the
// folder tree would.
QString Shown(const std::string& bytes) { return Q(NameFromBytes(bytes)); }

class Window : public testing::WorkWindow {
 public:
  using WorkWindow::WorkWindow;

  QLabel& Note() { return Find<QLabel>(window, "lblClashes"); }
  QAction& Item(const char* name) { return Find<QAction>(window, name); }
  // The model row of this old name.
  int Row(const QString& old_name) {
    const QAbstractItemModel& rows = *Grid().model();
    for (int row = 0; row < rows.rowCount(); ++row) {
      if (rows.index(row, 0).data().toString() == old_name) return row;
    }
    qFatal("no row for the old name");
  }
  // The tooltip of the new-name cell on the row of this old name.
  QString ToolTip(const QString& old_name) {
    return Grid().model()->index(Row(old_name), 1).data(Qt::ToolTipRole).toString();
  }
  // The submenu's checked item, by object name.
  QString Checked() {
    for (QAction* item : Find<QMenu>(window, "mnEncoding").actions()) {
      if (item->isChecked()) return item->objectName();
    }
    return {};
  }
};

}  // namespace

class LegacyNamesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The submenu offers Automatic and every page; Automatic says which page
  // it took, the row says how its name was read and the note tells it once.
  // Apply renames the bytes on disk and Rollback gives them back exactly.
  void aLegacyNameIsAppliedAndRolledBackByTheBytes() {
    SKIP_WHERE_NAMES_ARE_UTF16();
    Sandbox sandbox;
    sandbox.WriteTable(kTable);
    sandbox.root.WriteFile(Sandbox::InWork(kEte), "old");
    sandbox.root.WriteFile(Sandbox::InWork("b.txt"), "");
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()),
                              QStringList({"b.txt|b.txt", Shown(kEte) + "|ete.txt"}), kSafetyNetMs);
    auto& menu = Find<QMenu>(w.window, "mnEncoding");
    QCOMPARE(menu.title(), QStringLiteral("Old names' &encoding"));
    // Automatic, a separator, the pages.
    QCOMPARE(menu.actions().size(), static_cast<qsizetype>(2 + OfferedCodePages().size()));
    QCOMPARE(w.Item("mnEncoding_CP1252").text(), QStringLiteral("Western (CP1252)"));
    QCOMPARE(w.Item("mnEncoding_ISO_8859_2").text(),
             QStringLiteral("Central European (ISO-8859-2)"));
    QCOMPARE(w.Checked(), QStringLiteral("mnEncodingAuto"));
    QCOMPARE(w.Item("mnEncodingAuto").text(), QStringLiteral("&Automatic (CP1252)"));
    QCOMPARE(w.ToolTip(Shown(kEte)), QStringLiteral("Old name read as Western (CP1252)"));
    QCOMPARE(w.ToolTip("b.txt"), QString());
    QCOMPARE(w.Note().text(), QStringLiteral("Names read as CP1252"));
    QCOMPARE(w.Note().toolTip(), QStringLiteral("Names read as CP1252"));

    ModalAnswerer answerer;
    QTest::mouseClick(&Find<QPushButton>(w.window, "btRename"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()), QStringList({"b.txt|b.txt", "ete.txt|ete.txt"}),
                              kSafetyNetMs);
    QVERIFY(!sandbox.root.Exists(Sandbox::InWork(kEte)));
    QCOMPARE(sandbox.root.ReadFile(Sandbox::InWork("ete.txt")), std::string("old"));
    // The record holds the old name's bytes as they were.
    QCOMPARE(QByteArray::fromStdString(sandbox.Log()),
             QByteArray::fromStdString(std::string(Sandbox::kBom) + "[" + sandbox.Work() +
                                       "]\r\nete.txt=" + kEte + "\r\n\r\n"));
    // No row's old name is read through a page any more.
    QCOMPARE(w.Note().text(), QString());
    QCOMPARE(w.ToolTip("ete.txt"), QString());

    QTest::mouseClick(&Find<QPushButton>(w.window, "btRollback"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sandbox.root.Exists(Sandbox::InWork(kEte)), kSafetyNetMs);
    QCOMPARE(sandbox.root.ReadFile(Sandbox::InWork(kEte)), std::string("old"));
    QVERIFY(!sandbox.root.Exists(Sandbox::InWork("ete.txt")));
    QCOMPARE(Q(sandbox.Log()), Q(std::string(Sandbox::kBom)));
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()),
                              QStringList({"b.txt|b.txt", Shown(kEte) + "|ete.txt"}), kSafetyNetMs);
    QCOMPARE(w.Note().text(), QStringLiteral("Names read as CP1252"));
    QCOMPARE(answerer.Texts(), QStringList());
  }

  // A page chosen for a folder reads its names again at once and stays with
  // that folder; another folder is Automatic until chosen; Automatic gives
  // the first reading back.
  void aChosenPageStaysWithItsFolder() {
    SKIP_WHERE_NAMES_ARE_UTF16();
    Sandbox sandbox;
    sandbox.WriteTable(kTable);
    sandbox.root.MakeFolder("desktop/other");
    for (const std::string& name : {kEte, kCafe}) {
      sandbox.root.WriteFile(Sandbox::InWork(name), "");
      sandbox.root.WriteFile("desktop/other/" + name, "");
    }
    Window w(sandbox);
    const QStringList automatic = {Shown(kCafe) + "|cafe.txt", Shown(kEte) + "|ete.txt"};
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()), automatic, kSafetyNetMs);

    w.Item("mnEncoding_CP1251").trigger();
    const QStringList cyrillic = {Shown(kCafe) + "|caf\u0439.txt",
                                  Shown(kEte) + "|\u0439t\u0439.txt"};  // cafй, йtй
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()), cyrillic, kSafetyNetMs);
    QCOMPARE(w.Checked(), QStringLiteral("mnEncoding_CP1251"));
    QCOMPARE(w.Item("mnEncodingAuto").text(), QStringLiteral("&Automatic"));
    QCOMPARE(w.ToolTip(Shown(kEte)), QStringLiteral("Old name read as Cyrillic (CP1251)"));
    QCOMPARE(w.Note().text(), QStringLiteral("Names read as CP1251"));

    auto& tree = Find<ShellTree>(w.window, "tvShell");
    QVERIFY(tree.SetPath(sandbox.Path("desktop/other")));
    QTRY_COMPARE_WITH_TIMEOUT(w.Checked(), QStringLiteral("mnEncodingAuto"), kSafetyNetMs);
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()), automatic, kSafetyNetMs);
    QCOMPARE(w.Item("mnEncodingAuto").text(), QStringLiteral("&Automatic (CP1252)"));
    QVERIFY(tree.SetPath(sandbox.Path("desktop/work")));
    QTRY_COMPARE_WITH_TIMEOUT(w.Checked(), QStringLiteral("mnEncoding_CP1251"), kSafetyNetMs);
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()), cyrillic, kSafetyNetMs);

    w.Item("mnEncodingAuto").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()), automatic, kSafetyNetMs);
    QCOMPARE(w.Checked(), QStringLiteral("mnEncodingAuto"));
    QCOMPARE(w.Item("mnEncodingAuto").text(), QStringLiteral("&Automatic (CP1252)"));
    QCOMPARE(w.ToolTip(Shown(kEte)), QStringLiteral("Old name read as Western (CP1252)"));
  }

  // A name the chosen page cannot read keeps its bytes and says so; a row
  // that also clashes tells the clash first; the note holds both, whole in
  // its tooltip.
  void aRowTellsItsClashThenItsReading() {
    SKIP_WHERE_NAMES_ARE_UTF16();
    Sandbox sandbox;
    sandbox.WriteTable(kTable);
    for (const std::string& name : {kEte, kNoCp1252, std::string("ete.txt")}) {
      sandbox.root.WriteFile(Sandbox::InWork(name), "");
    }
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()).size(), 3, kSafetyNetMs);
    w.Item("mnEncoding_CP1252").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.Checked(), QStringLiteral("mnEncoding_CP1252"), kSafetyNetMs);
    QVERIFY(GridRows(w.Grid()).contains(Shown(kNoCp1252) + "|" + Shown(kNoCp1252)));
    QCOMPARE(w.ToolTip(Shown(kNoCp1252)),
             QStringLiteral("Old name is not valid CP1252; its bytes are kept as they are"));
    QCOMPARE(w.ToolTip(Shown(kEte)), QStringLiteral("This name is already taken by \"ete.txt\"\n"
                                                    "Old name read as Western (CP1252)"));
    QCOMPARE(w.ToolTip("ete.txt"), QString());
    const QString note = QStringLiteral("1 name clashes \u00B7 Names read as CP1252");
    QCOMPARE(w.Note().toolTip(), note);
    const QString shown = w.Note().text();
    QVERIFY2(shown == note || (shown.endsWith(u'\u2026') && note.startsWith(shown.chopped(1))),
             qPrintable(shown));
    QVERIFY(w.Note().fontMetrics().horizontalAdvance(shown) <= w.Note().width());

    // Taken out of the batch, the only name the page read leaves the note.
    RenameGrid& grid = w.Grid();
    grid.setFocus();
    grid.SetCurrentGridRow(w.Row(Shown(kEte)) + 1);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(GridRows(grid).size(), 2);
    QCOMPARE(w.Note().text(), QString());
    QCOMPARE(w.Note().toolTip(), QString());
  }

  // A name the system gives in Unicode (UTF-8 here, UTF-16 on Windows) is
  // read as it is: no page is chosen or told, whatever the page chosen, and
  // Apply washes it.
  void aUnicodeNameNeedsNoPage() {
    Sandbox sandbox;
    sandbox.WriteTable(kTable);
    sandbox.root.WriteFile(Sandbox::InWork("\xC3\xA9t\xC3\xA9.txt"), "old");  // été.txt
    Window w(sandbox);
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(w.Grid()), QStringList({"\u00E9t\u00E9.txt|ete.txt"}),
                              kSafetyNetMs);
    QCOMPARE(w.Checked(), QStringLiteral("mnEncodingAuto"));
    QCOMPARE(w.Item("mnEncodingAuto").text(), QStringLiteral("&Automatic"));
    QCOMPARE(w.ToolTip("\u00E9t\u00E9.txt"), QString());
    QCOMPARE(w.Note().text(), QString());
    w.Item("mnEncoding_CP1251").trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.Checked(), QStringLiteral("mnEncoding_CP1251"), kSafetyNetMs);
    QCOMPARE(GridRows(w.Grid()), QStringList({"\u00E9t\u00E9.txt|ete.txt"}));
    QCOMPARE(w.ToolTip("\u00E9t\u00E9.txt"), QString());
    QCOMPARE(w.Note().text(), QString());

    ModalAnswerer answerer;
    QTest::mouseClick(&Find<QPushButton>(w.window, "btRename"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sandbox.root.Exists(Sandbox::InWork("ete.txt")), kSafetyNetMs);
    QCOMPARE(sandbox.root.ReadFile(Sandbox::InWork("ete.txt")), std::string("old"));
    QCOMPARE(answerer.Texts(), QStringList());
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::LegacyNamesWindowTest)
#include "legacy_names_window_test.moc"
