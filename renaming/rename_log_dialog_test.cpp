#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <string>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/RenameLogDialog.h"
#include "renaming/rename_log_file.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/saved_layout.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_helpers.h"
#include "util/LayoutStore.h"

namespace glyphwash {

using testing::kSafetyNetMs;
using testing::ModalAnswerer;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// The real dialog on a real log file in a temporary folder, opened as the
// main window opens it.
struct OpenLog {
  [[nodiscard]] bool Open(const std::string& sections) {
    root.WriteFile("glyphwash.log", kBom + sections);
    if (!log.Load().ok()) return false;
    dialog.ListFolders();
    return testing::ShowActive(dialog);
  }
  std::string LogBytes() const { return root.ReadFile("glyphwash.log"); }
  // What the file holds now, read afresh.
  std::vector<std::u16string> FoldersOnDisk() {
    RenameLogFile reloaded(fs, log.Path());
    if (!reloaded.Load().ok()) return {u"(unreadable)"};
    return reloaded.ListFolders();
  }
  QListWidget& List() { return testing::Find<QListWidget>(dialog, "lbRenameLog"); }
  QPushButton& Button(const char* name) { return testing::Find<QPushButton>(dialog, name); }
  QStringList Listed() {
    QStringList texts;
    for (int row = 0; row < List().count(); ++row) texts << List().item(row)->text();
    return texts;
  }

  testing::TempFolder root;
  RealFileSystem fs;
  RenameLogFile log{fs, NameFromBytes(root.PathOf("glyphwash.log"))};
  // On Windows a registry key of the test's own: runs side by side share the registry.
  testing::SavedLayout saved{root, "hkcu.reg"};
  LayoutStore layout{fs, saved.StoreFile(), saved.BaseKey()};
  int updates = 0;  // calls of records_deleted
  RenameLogDialog dialog{log, layout, [this] { ++updates; }};
};

const std::string kThreeRecords =
    "[/a/one]\r\nb=a\r\n\r\n[/b/two]\r\nd=c\r\n\r\n[/c/three]\r\nf=e\r\n\r\n";

}  // namespace

class RenameLogDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // A hand-edited log whose section heading is a 10 MB "folder": the dialog
  // lists it in its place, shortened, deletes its record and closes.
  void aHugeSectionHeadingIsListedAndDeleted() {
    testing::TempFolder root;
    const std::string huge = "/" + std::string(10 * 1024 * 1024, 'x');
    root.WriteFile("glyphwash.log", "\xEF\xBB\xBF[/a/small]\r\nq=r\r\n\r\n[" + huge +
                                        "]\r\nb=c\r\n\r\n[/z/last]\r\n\r\n");
    RealFileSystem fs;
    RenameLogFile log(fs, NameFromBytes(root.PathOf("glyphwash.log")));
    QVERIFY(log.Load().ok());
    const testing::SavedLayout saved(root, "hkcu.reg");
    LayoutStore layout(fs, saved.StoreFile(), saved.BaseKey());

    RenameLogDialog dialog(log, layout, [] {});
    dialog.ListFolders();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kSafetyNetMs));
    auto& list = testing::Find<QListWidget>(dialog, "lbRenameLog");
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.item(0)->text(), QStringLiteral("/a/small"));
    QCOMPARE(list.item(1)->text().size(), static_cast<qsizetype>(huge.size()));
    QCOMPARE(list.item(2)->text(), QStringLiteral("/z/last"));
    // Shown with its middle left out, at the height of any other item.
    const QModelIndex huge_index = list.model()->index(1, 0);
    QCOMPARE(list.visualRect(huge_index).height(),
             list.visualRect(list.model()->index(0, 0)).height());
    QVERIFY(list.visualRect(huge_index).width() < 100'000);

    list.item(1)->setSelected(true);
    list.scrollToItem(list.item(1));
    QVERIFY(!dialog.grab().isNull());
    ModalAnswerer answerer;
    answerer.AnswerQuestionsWith(QMessageBox::Yes);
    QTest::mouseClick(&testing::Find<QPushButton>(dialog, "btDeleteSelected"), Qt::LeftButton);
    // The question names the whole folder, in its details.
    QCOMPARE(answerer.Texts(),
             QStringList({"Delete the record of \"" + QString::fromStdString(huge) +
                          "\"?\nIts renames can then no longer be rolled back."}));
    QCOMPARE(list.count(), 2);
    QCOMPARE(log.ListFolders(), std::vector<std::u16string>({u"/a/small", u"/z/last"}));
    dialog.reject();
    QVERIFY(!dialog.isVisible());
  }

  // Delete selected asks first; only Yes deletes, and No, the default, also
  // answers Return and Esc.
  void deleteAsksFirst_data() {
    QTest::addColumn<QList<int>>("rows");   // selected
    QTest::addColumn<bool>("by_mnemonic");  // Alt+D rather than a click
    QTest::addColumn<QString>("answer");    // a button, or a key
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("deleted");
    const QString one = QStringLiteral(
        "Delete the record of \"/b/two\"?\nIts renames can then no longer be rolled back.");
    const QString two = QStringLiteral(
        "Delete the records of 2 folders?\nTheir renames can then no longer be rolled back.");
    QTest::newRow("one record, Yes") << QList<int>{1} << false << "Yes" << one << true;
    QTest::newRow("two records by Alt+D, Yes") << QList<int>{0, 2} << true << "Yes" << two << true;
    QTest::newRow("No keeps the log as it was")
        << QList<int>{0, 2} << false << "No" << two << false;
    QTest::newRow("Return takes No, the default")
        << QList<int>{1} << false << "Return" << one << false;
    QTest::newRow("Esc takes No") << QList<int>{1} << true << "Esc" << one << false;
  }

  void deleteAsksFirst() {
    QFETCH(QList<int>, rows);
    QFETCH(bool, by_mnemonic);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(bool, deleted);
    OpenLog open;
    QVERIFY(open.Open(kThreeRecords));
    const std::string before = open.LogBytes();
    const QStringList all = {"/a/one", "/b/two", "/c/three"};
    QCOMPARE(open.Listed(), all);
    QStringList kept = all;
    for (int row : rows) {
      open.List().item(row)->setSelected(true);
      kept.removeOne(all[row]);
    }

    ModalAnswerer answerer;
    if (answer == "Yes" || answer == "No") {
      answerer.AnswerQuestionsWith(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No);
    } else {
      answerer.AnswerQuestionsWithKey(answer == "Return" ? Qt::Key_Return : Qt::Key_Escape);
    }
    if (by_mnemonic) {
      testing::Press(Qt::Key_D, Qt::AltModifier);
    } else {
      QTest::mouseClick(&open.Button("btDeleteSelected"), Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(answerer.Boxes().size(), std::size_t(1), kSafetyNetMs);
    QCOMPARE(answerer.Boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(answerer.Texts()[0], question);
    QCOMPARE(answerer.Boxes()[0].answer, deleted ? QMessageBox::Yes : QMessageBox::No);
    QVERIFY(open.dialog.isVisible());
    if (deleted) {
      QCOMPARE(open.Listed(), kept);
      std::vector<std::u16string> kept_on_disk;
      for (const QString& folder : kept) kept_on_disk.push_back(folder.toStdU16String());
      QCOMPARE(open.FoldersOnDisk(), kept_on_disk);
      QCOMPARE(open.updates, 1);
    } else {
      QCOMPARE(open.Listed(), all);
      QCOMPARE(open.List().selectedItems().size(), rows.size());
      QCOMPARE(open.LogBytes(), before);
      QCOMPARE(open.updates, 0);
    }
  }

  // Each folder's tooltip counts the renames of its record and shows the
  // first of them, "old -> new", as the hovered list shows it.
  void tooltipsCountAndShowTheFirstRenames_data() {
    QTest::addColumn<QString>("lines");  // of the folder's record
    QTest::addColumn<QString>("tip");
    QTest::newRow("one rename") << "ete.txt=\u00e9t\u00e9.txt\r\n"
                                << "1 rename\n\u00e9t\u00e9.txt -> ete.txt";
    QString five;
    QString five_tip = "5 renames";
    for (int i = 1; i <= 5; ++i) {
      five += QStringLiteral("n%1=o%1\r\n").arg(i);
      five_tip += QStringLiteral("\no%1 -> n%1").arg(i);
    }
    QTest::newRow("five renames, all shown") << five << five_tip;
    QTest::newRow("twelve renames: the first five, then ...")
        << five + "n6=o6\r\nn7=o7\r\nn8=o8\r\nn9=o9\r\nn10=o10\r\nn11=o11\r\nn12=o12\r\n"
        << QString(five_tip).replace("5 renames", "12 renames") + "\n...";
    QTest::newRow("no lines") << ""
                              << "No renames";
    QTest::newRow("a line that names no rename is not counted") << "hand-written\r\nb=a\r\n"
                                                                << "1 rename\na -> b";
    // A line break in a name must not pass for a line of the tooltip.
    QTest::newRow("names are escaped") << "two\\x0Alines=back\\\\slash\r\n"
                                       << "1 rename\nback\\\\slash -> two\\x0Alines";
    QTest::newRow("a very long name loses its middle")
        << QString(200, u'n') + "=o\r\n"
        << "1 rename\no -> " + QString(60, u'n') + QChar(0x2026) + QString(60, u'n');
  }

  void tooltipsCountAndShowTheFirstRenames() {
    QFETCH(QString, lines);
    QFETCH(QString, tip);
    OpenLog open;
    QVERIFY(open.Open("[/a/folder]\r\n" + lines.toStdString() + "\r\n[/b/other]\r\nq=r\r\n\r\n"));
    QListWidget& list = open.List();
    QCOMPARE(list.item(0)->text(), QStringLiteral("/a/folder"));
    const QRect rect = list.visualItemRect(list.item(0));
    QHelpEvent hover(QEvent::ToolTip, rect.center(), list.viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list.viewport(), &hover);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kSafetyNetMs);
    QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
    QCOMPARE(list.item(1)->toolTip(), QStringLiteral("1 rename\nr -> q"));
  }

  // The designed controls keep their places; Close sits at the right, and
  // at the smallest size the three buttons still lie side by side.
  void closeSitsRightOfTheDesignedButtons() {
    OpenLog open;
    QVERIFY(open.Open(kThreeRecords));
    QCOMPARE(open.dialog.size(), QSize(452, 262));
    QCOMPARE(open.List().geometry(), QRect(0, 0, 452, 227));
    QCOMPARE(open.Button("btSelectAll").geometry(), QRect(8, 233, 137, 25));
    QCOMPARE(open.Button("btDeleteSelected").geometry(), QRect(160, 233, 165, 25));
    QCOMPARE(open.Button("btClose").geometry(), QRect(354, 233, 90, 25));
    QCOMPARE(open.Button("btSelectAll").text(), QStringLiteral("&Select all"));
    QCOMPARE(open.Button("btDeleteSelected").text(), QStringLiteral("&Delete selected"));
    QCOMPARE(open.Button("btClose").text(), QStringLiteral("&Close"));

    open.dialog.resize(1, 1);
    QCOMPARE(open.dialog.minimumSize(), QSize(431, 120));
    // Close keeps to the right edge.
    QTRY_COMPARE_WITH_TIMEOUT(open.Button("btClose").geometry().right(), 431 - 8 - 1, kSafetyNetMs);
    const QRect close = open.Button("btClose").geometry();
    QVERIFY(open.dialog.rect().contains(close));
    QVERIFY(close.left() > open.Button("btDeleteSelected").geometry().right());
    QCOMPARE(open.Button("btDeleteSelected").geometry().topLeft(), QPoint(160, close.top()));
  }

  // The Close button, Esc and Alt+C close the dialog and leave the log alone.
  void closes_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the Close button") << "button";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Alt+C") << "Alt+C";
  }

  void closes() {
    QFETCH(QString, how);
    OpenLog open;
    QVERIFY(open.Open(kThreeRecords));
    const std::string before = open.LogBytes();
    open.List().item(0)->setSelected(true);
    ModalAnswerer answerer;
    if (how == "button") {
      QTest::mouseClick(&open.Button("btClose"), Qt::LeftButton);
    } else if (how == "Esc") {
      QTest::keyClick(&open.List(), Qt::Key_Escape);
    } else {
      // A mnemonic clicks its button a moment after the key.
      testing::Press(Qt::Key_C, Qt::AltModifier);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!open.dialog.isVisible(), kSafetyNetMs);
    QCOMPARE(open.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(open.LogBytes(), before);
    QVERIFY2(answerer.Boxes().empty(), qPrintable(answerer.Texts().join("; ")));
  }

  // A log without records says so in the list, with a line that cannot be
  // selected; nothing can be selected or deleted.
  void anEmptyLogSaysSo_data() {
    QTest::addColumn<QString>("sections");
    QTest::addColumn<bool>("delete_all");  // select all and delete first
    QTest::newRow("empty when opened") << "" << false;
    QTest::newRow("emptied by a deletion") << QString::fromStdString(kThreeRecords) << true;
  }

  void anEmptyLogSaysSo() {
    QFETCH(QString, sections);
    QFETCH(bool, delete_all);
    OpenLog open;
    QVERIFY(open.Open(sections.toStdString()));
    QListWidget& list = open.List();
    if (delete_all) {
      QTest::mouseClick(&open.Button("btSelectAll"), Qt::LeftButton);
      QCOMPARE(list.selectedItems().size(), 3);
      ModalAnswerer answerer;
      answerer.AnswerQuestionsWith(QMessageBox::Yes);
      QTest::mouseClick(&open.Button("btDeleteSelected"), Qt::LeftButton);
      QCOMPARE(answerer.Boxes().size(), std::size_t(1));
      QCOMPARE(open.FoldersOnDisk(), std::vector<std::u16string>());
    }
    QCOMPARE(open.Listed(), QStringList({"No renames are recorded."}));
    QVERIFY(!(list.item(0)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled)));
    QCOMPARE(list.item(0)->toolTip(), QString());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(0)).center());
    list.selectAll();
    QVERIFY(list.selectedItems().isEmpty());
    QVERIFY(!open.Button("btSelectAll").isEnabled());
    QVERIFY(!open.Button("btDeleteSelected").isEnabled());
    QVERIFY(!open.dialog.findChild<QAction*>("acMoveRecord")->isEnabled());
    QVERIFY(open.Button("btClose").isEnabled());
  }

  // A record whose folder is gone (a stick mounted elsewhere since) moves,
  // from the list's context menu, to the folder the user names.
  void aRecordOfAVanishedFolderMovesWhereTheUserSays() {
    testing::TempFolder root;
    root.MakeFolder("STICK1");
    root.MakeFolder("zz");
    root.WriteFile("STICK1/Ete.txt", "1");
    const std::string gone = root.PathOf("STICK");
    const std::string here = root.PathOf("STICK1");
    root.WriteFile("glyphwash.log", "\xEF\xBB\xBF[" + gone +
                                        "]\r\nEte.txt=\xC3\x89t\xC3\xA9.txt\r\n\r\n[" +
                                        root.PathOf("zz") + "]\r\nx=y\r\n\r\n");
    RealFileSystem fs;
    RenameLogFile log(fs, NameFromBytes(root.PathOf("glyphwash.log")));
    QVERIFY(log.Load().ok());
    const testing::SavedLayout saved(root, "hkcu.reg");
    LayoutStore layout(fs, saved.StoreFile(), saved.BaseKey());
    int updates = 0;
    RenameLogDialog dialog(log, layout, [&updates] { ++updates; });
    std::u16string asked;
    dialog.SetFolderChooser([&](const std::u16string& folder) {
      asked = folder;
      return NameFromBytes(here);
    });
    dialog.ListFolders();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kSafetyNetMs));
    auto& list = testing::Find<QListWidget>(dialog, "lbRenameLog");
    auto* move = dialog.findChild<QAction*>("acMoveRecord");
    QVERIFY(move && list.actions().contains(move));
    QVERIFY(!move->isEnabled());
    list.item(1)->setSelected(true);  // its folder exists: nothing to move
    QVERIFY(!move->isEnabled());
    list.clearSelection();
    list.item(0)->setSelected(true);
    QVERIFY(move->isEnabled());
    move->trigger();
    QCOMPARE(asked, NameFromBytes(gone));
    QCOMPARE(updates, 1);
    QCOMPARE(list.item(0)->text(), QString::fromStdString(here));
    RenameLogFile reloaded(fs, log.Path());
    QVERIFY(reloaded.Load().ok());
    QVERIFY(reloaded.HasRecord(NameFromBytes(here)));
    QVERIFY(!reloaded.HasRecord(NameFromBytes(gone)));
    dialog.reject();
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::RenameLogDialogTest)
#include "rename_log_dialog_test.moc"
