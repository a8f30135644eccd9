#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/RenameLog.h"
#include "renaming/rename_log_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_helpers.h"
#include "util/ControlTree.h"

namespace glyphwash {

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
    LayoutStore layout(fs, NameFromBytes(root.PathOf("hkcu.reg")), u"Software\\Test");

    TdlgRenameLog dialog(log, layout, [] {});
    dialog.ListFolders();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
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
    QTest::mouseClick(&testing::Find<QPushButton>(dialog, "btDeleteSelected"), Qt::LeftButton);
    QCOMPARE(list.count(), 2);
    QCOMPARE(log.ListFolders(), std::vector<std::u16string>({u"/a/small", u"/z/last"}));
    dialog.reject();
    QVERIFY(!dialog.isVisible());
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::RenameLogDialogTest)
#include "rename_log_dialog_test.moc"
