#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/ShellTree.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/rename_rows.h"
#include "renaming/RenameLogDialog.h"
#include "renaming/rename_log_file.h"
#include "tests/support/saved_layout.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_helpers.h"
#include "util/LayoutStore.h"

Q_DECLARE_METATYPE(std::vector<std::u16string>)

namespace glyphwash {

namespace {

std::string Utf8(const std::u16string& name) {
  return QString::fromStdU16String(name).toStdString();
}

// A path under the temporary folder with the host's delimiters, as the tree
// and the log write them: its names are joined with "/".
std::string HostPath(std::string path) {
#if defined(Q_OS_WIN)
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

using testing::kComputer;
using testing::kHome;

QStringList Texts(const std::vector<std::u16string>& names) {
  QStringList texts;
  for (const auto& name : names) texts << QString::fromStdU16String(name);
  return texts;
}

}  // namespace

// The file list, the folder tree and the log dialog list the same names in
// the same order: case folded one UTF-16 unit at a time by the simple
// lower-case mapping, as the media with Windows' rules fold it. Letters
// whose full or special case folding differs (long s, final sigma, Turkish
// i) are where another library's rule parts from this one. On Windows the
// system's own mapping decides, and it keeps dotted capital I as it is (the
// file system takes "\u0130" and "i" for two names), so that letter sorts
// by its own unit there.
class NameOrderTest : public QObject {
  Q_OBJECT

 private slots:
  void theThreeViewsShareOneOrder_data() {
    QTest::addColumn<std::vector<std::u16string>>("sorted");  // the names in their order
    QTest::newRow("long s after z, not as s")
        << std::vector<std::u16string>{u"sa", u"ta", u"za", u"\u017Fa"};
    QTest::newRow("final sigma before sigma, sigma's capital as sigma")
        << std::vector<std::u16string>{u"\u03C2z", u"\u03C3a", u"\u03A3b", u"\u03C3c"};
#if defined(Q_OS_WIN)
    QTest::newRow("dotted capital I after z, before dotless i")
        << std::vector<std::u16string>{u"ia", u"ic", u"z", u"\u0130b", u"\u0131"};
#else
    QTest::newRow("dotted capital I as i, dotless i after z")
        << std::vector<std::u16string>{u"ia", u"\u0130b", u"ic", u"z", u"\u0131"};
#endif
    QTest::newRow("sharp s after every ASCII letter, not as ss")
        << std::vector<std::u16string>{u"ss", u"St", u"zz", u"\u00DF"};
    QTest::newRow("accented capitals as their small letters") << std::vector<std::u16string>{
        u"z", u"\u00C9a", u"\u00EAb", u"\u00D6", u"\u00F8", u"\u0142a", u"\u0141b", u"\u0142c"};
#if defined(Q_OS_WIN)
    QTest::newRow("all of them") << std::vector<std::u16string>{
        u"ia",      u"ss",     u"St",      u"ta",      u"\u00DF",  u"\u00C9a", u"\u00D6",
        u"\u0130b", u"\u0131", u"\u0141b", u"\u017Fa", u"\u03C2z", u"\u03C3a", u"\u03A3b"};
#else
    QTest::newRow("all of them") << std::vector<std::u16string>{
        u"ia",     u"\u0130b", u"ss",      u"St",      u"ta",      u"\u00DF",  u"\u00C9a",
        u"\u00D6", u"\u0131",  u"\u0141b", u"\u017Fa", u"\u03C2z", u"\u03C3a", u"\u03A3b"};
#endif
  }

  void theThreeViewsShareOneOrder() {
    QFETCH(std::vector<std::u16string>, sorted);
    // Each view is given the names backwards, then in a shuffled order
    // (the same every run): neither is the order the view shows.
    std::vector<std::u16string> given(sorted.rbegin(), sorted.rend());
    std::rotate(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(given.size() / 2),
                given.end());

    RenameRowStore rows;
    for (const auto& name : given) {
      QVERIFY(rows.Add(RenameRow{name, u"new", EntryKind::Folder}).ok());
    }
    rows.Sort();
    std::vector<std::u16string> listed;
    for (std::size_t i = 0; i < rows.Count(); ++i) listed.emplace_back(rows.At(i).name);
    QCOMPARE(Texts(listed), Texts(sorted));

    testing::TempFolder root;
    RealFileSystem fs;
    root.MakeFolder("desktop");
    std::string log_text = "\xEF\xBB\xBF";
    for (const auto& name : given) {
      root.MakeFolder("desktop/" + Utf8(name));
      log_text += "[" + HostPath(root.PathOf("desktop/" + Utf8(name))) + "]\r\na=b\r\n\r\n";
    }
    root.MakeFolder("home");

    ShellTree tree(fs, NameFromBytes(HostPath(root.PathOf("desktop"))),
                   NameFromBytes(HostPath(root.PathOf("home"))));
    QStringList in_tree = testing::ChildTexts(tree.topLevelItem(0));
    QCOMPARE(in_tree.takeLast(), kComputer);
    QCOMPARE(in_tree.takeLast(), kHome);
    QCOMPARE(in_tree, Texts(sorted));

    root.WriteFile("glyphwash.log", log_text);
    RenameLogFile log(fs, NameFromBytes(root.PathOf("glyphwash.log")));
    QVERIFY(log.Load().ok());
    const testing::SavedLayout saved(root, "hkcu.reg");
    LayoutStore layout(fs, saved.StoreFile(), saved.BaseKey());
    RenameLogDialog dialog(log, layout, [] {});
    dialog.ListFolders();
    auto& list = testing::Find<QListWidget>(dialog, "lbRenameLog");
    const QString prefix = QString::fromStdString(HostPath(root.PathOf("desktop/")));
    QStringList in_dialog;
    for (int i = 0; i < list.count(); ++i) {
      QVERIFY(list.item(i)->text().startsWith(prefix));
      in_dialog << list.item(i)->text().mid(prefix.size());
    }
    QCOMPARE(in_dialog, Texts(sorted));
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::NameOrderTest)
#include "name_order_test.moc"
