// The window in another language. CTest runs this once for each language of
// po/LINGUAS and once for the pseudo-language en@pseudo (app/CMakeLists.txt),
// with LANGUAGE naming it and GLYPHWASH_TEST_PO its catalogue:
// - every text the user sees comes from the catalogue: in the pseudo-language
//   each is lengthened and accented ("[Àƥƥļý ~~~]"), so a text nobody marked
//   shows plain and is named; in a real language no English text is left
//   where the catalogue has other words;
// - each menu, and the window's top level, keeps one mnemonic per letter;
// - the bottom bar keeps its designed places and order, and no longer text
//   is cut;
// - Qt's own texts come in the same language where Qt has it.
// A locale the machine lacks, or Qt's missing translations, skip (77).

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <clocale>
#include <cstdio>
#include <map>
#include <set>

#include "app/MainWindow.h"
#include "platform/environment.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameListModel.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"
#include "util/QtTranslation.h"

namespace glyphwash {

using testing::Find;
using testing::StartedWindow;

namespace {

bool g_skipped = false;  // a case skipped: the run ends with 77

// The catalogue's texts: each msgid and msgid_plural with the msgstr forms
// of its entry, from a .po file.
std::map<QString, QStringList> ReadCatalogue(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  const auto unescaped = [](QString text) {
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
  };
  std::map<QString, QStringList> catalogue;
  QStringList ids;
  QStringList forms;
  QString field;  // the one being read, with its text so far
  QString text;
  const auto end_field = [&] {
    if (field.startsWith(QStringLiteral("msgid"))) ids << text;
    if (field.startsWith(QStringLiteral("msgstr"))) forms << text;
    field.clear();
  };
  const auto end_entry = [&] {
    for (const QString& id : ids) catalogue[id] = forms;
    ids.clear();
    forms.clear();
  };
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.startsWith(u'"')) {
      text += unescaped(line.mid(1, line.size() - 2));
      continue;
    }
    end_field();
    if (line.startsWith(QStringLiteral("msgid ")) || line.startsWith(QStringLiteral("msgctxt "))) {
      if (!forms.isEmpty()) end_entry();
    }
    const int quote = line.indexOf(u'"');
    if (quote > 0 && line.startsWith(QStringLiteral("msg"))) {
      field = line.left(quote).trimmed();
      text = unescaped(line.mid(quote + 1, line.size() - quote - 2));
    }
  }
  end_field();
  end_entry();
  return catalogue;
}

// The letter after a single "&", lower case; none without.
QChar Mnemonic(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return {};
}

struct Seen {
  QString where;
  QString text;
};

}  // namespace

class TranslatedWindowTest : public QObject {
  Q_OBJECT

 public:
  TranslatedWindowTest(QString language, QString qt_language)
      : language_(std::move(language)), qt_language_(std::move(qt_language)) {}

 private:
  bool Pseudo() const { return language_ == u"en@pseudo"; }
  // The catalogue is the German one (LANGUAGE may name others before it).
  static bool German() { return qEnvironmentVariable("GLYPHWASH_TEST_PO").endsWith(u"/de.po"); }

  // Every text of the window a user reads that is no name or path: the
  // caption, the menus and their items with their tooltips, the bottom bar,
  // the list's column titles and the note, the tree's own nodes, and what
  // the screen readers say.
  static std::vector<Seen> WindowTexts(MainWindow& window) {
    std::vector<Seen> seen;
    seen.push_back({QStringLiteral("window caption"), window.windowTitle()});
    std::vector<QMenu*> menus;
    for (QAction* top : window.menuBar()->actions()) {
      seen.push_back({QStringLiteral("menu"), top->text()});
      if (top->menu()) menus.push_back(top->menu());
    }
    for (std::size_t i = 0; i < menus.size(); ++i) {
      for (QAction* item : menus[i]->actions()) {
        if (item->isSeparator()) continue;
        // The code pages' items name the page in brackets; the copyright
        // item is a name.
        seen.push_back({QStringLiteral("item of ") + menus[i]->title(), item->text()});
        if (!item->toolTip().isEmpty() && item->toolTip() != QString(item->text()).remove(u'&')) {
          seen.push_back({QStringLiteral("tooltip of ") + item->text(), item->toolTip()});
        }
        if (item->menu()) menus.push_back(item->menu());
      }
    }
    for (const char* name : {"btRename", "btRollback"}) {
      seen.push_back({QString::fromLatin1(name), Find<QPushButton>(window, name).text()});
    }
    seen.push_back(
        {QStringLiteral("cbRenamesOnly"), Find<QCheckBox>(window, "cbRenamesOnly").text()});
    seen.push_back({QStringLiteral("lblClashes"), Find<QLabel>(window, "lblClashes").text()});
    auto& grid = Find<QAbstractItemView>(window, "vlRenameList");
    for (int column = 0; column < 2; ++column) {
      seen.push_back({QStringLiteral("column title"),
                      grid.model()->headerData(column, Qt::Horizontal).toString()});
    }
    seen.push_back({QStringLiteral("list, for screen readers"), grid.accessibleName()});
    seen.push_back({QStringLiteral("list, for screen readers"), grid.accessibleDescription()});
    // The clashing row: the one whose new name has a tooltip.
    QModelIndex new_name;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
      const QModelIndex cell = grid.model()->index(row, RenameListModel::NewNameColumn);
      if (!grid.model()->data(cell, Qt::ToolTipRole).toString().isEmpty()) new_name = cell;
    }
    seen.push_back({QStringLiteral("a clashing row's tooltip"),
                    grid.model()->data(new_name, Qt::ToolTipRole).toString()});
    seen.push_back({QStringLiteral("a clashing row, for screen readers"),
                    grid.model()->data(new_name, Qt::AccessibleDescriptionRole).toString()});
    auto& tree = Find<QTreeWidget>(window, "tvShell");
    seen.push_back({QStringLiteral("tree, for screen readers"), tree.accessibleName()});
    seen.push_back({QStringLiteral("tree, for screen readers"), tree.accessibleDescription()});
    seen.push_back({QStringLiteral("tree's hidden column title"), tree.headerItem()->text(0)});
    QTreeWidgetItem* desktop = tree.topLevelItem(0);
    seen.push_back({QStringLiteral("tree node"), desktop->text(0)});
    // Home and Computer follow the desktop's own folders (here "work").
    for (int i = 0; i < desktop->childCount(); ++i) {
      const QString node = desktop->child(i)->text(0);
      if (node != u"work") seen.push_back({QStringLiteral("tree node"), node});
    }
    return seen;
  }

  // The texts that are not in the catalogue's words: in the pseudo-language
  // each text, or in a real one each English text the catalogue has other
  // words for.
  QStringList Untranslated(const std::vector<Seen>& seen) const {
    QStringList wrong;
    for (const Seen& s : seen) {
      if (s.text.isEmpty()) {
        wrong << s.where + QStringLiteral(": (empty)");
        continue;
      }
      bool ok = true;
      if (Pseudo()) {
        ok = s.text.contains(QStringLiteral("~]"));
      } else if (const auto found = catalogue_.find(s.text); found != catalogue_.end()) {
        ok = found->second.contains(s.text);  // the same words in both
      }
      if (!ok) wrong << s.where + QStringLiteral(": ") + s.text;
    }
    return wrong;
  }

  QString language_;
  QString qt_language_;  // the language Qt's own texts were loaded for
  std::map<QString, QStringList> catalogue_;

 private slots:
  void initTestCase() {
    catalogue_ = ReadCatalogue(qEnvironmentVariable("GLYPHWASH_TEST_PO"));
    QVERIFY(catalogue_.size() > 100);
  }

  void everyTextComesFromTheCatalogue() {
    testing::Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile(testing::Sandbox::InWork("caf\xC3\xA9.txt"), "");
    sandbox.root.WriteFile(testing::Sandbox::InWork("cafe.txt"), "");
    sandbox.paths.user_table.clear();  // so that "Edit table..." has its tooltip
    RealFileSystem fs;
    testing::ModalAnswerer answerer;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(testing::ShowWork(window, sandbox));
    auto& grid = Find<QAbstractItemView>(window, "vlRenameList");
    QTRY_VERIFY_WITH_TIMEOUT(
        grid.model()->rowCount() > 0 && !Find<QLabel>(window, "lblClashes").text().isEmpty(),
        testing::kSafetyNetMs);
    std::vector<Seen> seen = WindowTexts(window);

    // The log dialog, with nothing recorded.
    answerer.OnDialog([&](QDialog& dialog) {
      seen.push_back({QStringLiteral("log dialog caption"), dialog.windowTitle()});
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        seen.push_back({QStringLiteral("log dialog button"), button->text()});
      }
      for (QListWidget* list : dialog.findChildren<QListWidget*>()) {
        for (int i = 0; i < list->count(); ++i) {
          seen.push_back({QStringLiteral("log dialog line"), list->item(i)->text()});
        }
        for (QAction* action : list->actions()) {
          seen.push_back({QStringLiteral("log dialog menu"), action->text()});
        }
      }
    });
    Find<QAction>(window, "mnLog").trigger();
    QVERIFY(answerer.DialogHandled());

    // Go to folder, with a path that is none, and its message box.
    answerer.OnDialog([&](QDialog& dialog) {
      auto& ask = static_cast<QInputDialog&>(dialog);
      seen.push_back({QStringLiteral("go to folder caption"), ask.windowTitle()});
      seen.push_back({QStringLiteral("go to folder label"), ask.labelText()});
      ask.setTextValue(QStringLiteral("relative"));
      ask.accept();
    });
    Find<QAction>(window, "mnGoTo").trigger();
    // The About box.
    Find<QAction>(window, "mnAboutGlyphwash").trigger();
    for (const QString& box : answerer.Texts())
      seen.push_back({QStringLiteral("message box"), box});
    QCOMPARE(answerer.Texts().size(), 2);

    const QStringList wrong = Untranslated(seen);
    QVERIFY2(wrong.isEmpty(),
             qPrintable(QStringLiteral("not from the catalogue:\n") + wrong.join(u'\n')));
    window.close();
  }

  // Alt and a letter reach one control or item: each menu's items, and the
  // menu bar's titles with the bottom bar's buttons and check box, have one
  // mnemonic each, no two alike.
  void mnemonicsStayUnique() {
    testing::Sandbox sandbox;
    RealFileSystem fs;
    testing::ModalAnswerer answerer;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(testing::ShowActive(window));
    QStringList clashes;
    const auto check = [&](const QString& where, const QStringList& texts) {
      std::map<QChar, QString> taken;
      for (const QString& text : texts) {
        const QChar letter = Mnemonic(text);
        if (letter.isNull()) continue;
        if (const auto found = taken.find(letter); found != taken.end()) {
          clashes << where + QStringLiteral(": ") + found->second + QStringLiteral(" and ") + text;
        }
        taken[letter] = text;
      }
    };
    QStringList top;
    std::vector<QMenu*> menus;
    for (QAction* action : window.menuBar()->actions()) {
      top << action->text();
      if (action->menu()) menus.push_back(action->menu());
    }
    top << Find<QPushButton>(window, "btRename").text()
        << Find<QPushButton>(window, "btRollback").text()
        << Find<QCheckBox>(window, "cbRenamesOnly").text();
    check(QStringLiteral("the window"), top);
    for (std::size_t i = 0; i < menus.size(); ++i) {
      QStringList items;
      for (QAction* item : menus[i]->actions()) {
        if (item->isSeparator()) continue;
        items << item->text();
        if (item->menu()) menus.push_back(item->menu());
      }
      check(menus[i]->title(), items);
    }
    // Every menu title and item the user picks has its letter.
    for (const QString& text : top) {
      if (Mnemonic(text).isNull()) clashes << QStringLiteral("no mnemonic: ") + text;
    }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u'\n')));
    window.close();
  }

  // The check box and the two buttons keep their designed places, in their
  // order, and each shows its whole text: one that needs more room grows and
  // moves the next right, keeping the designed gaps. The note beside them may
  // be cut short only after a whole word, with its tooltip whole.
  void theBottomBarShowsWholeTexts() {
    testing::Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile(testing::Sandbox::InWork("caf\xC3\xA9.txt"), "");
    sandbox.root.WriteFile(testing::Sandbox::InWork("cafe.txt"), "");
    // A name in a code page: the note joins the clash and the page read.
    sandbox.root.WriteFile(testing::Sandbox::InWork("d\xE9j\xE0 vu.txt"), "");
    RealFileSystem fs;
    testing::ModalAnswerer answerer;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(testing::ShowWork(window, sandbox));
    auto& note = Find<QLabel>(window, "lblClashes");
    QTRY_VERIFY_WITH_TIMEOUT(!note.toolTip().isEmpty(), testing::kSafetyNetMs);
    auto& check_box = Find<QCheckBox>(window, "cbRenamesOnly");
    auto& apply = Find<QPushButton>(window, "btRename");
    auto& rollback = Find<QPushButton>(window, "btRollback");
    // As designed: x, y, width, and the gap to the next.
    struct Place {
      QWidget* control;
      QRect designed;
    };
    const Place places[] = {{&check_box, {8, 10, 217, 17}},
                            {&apply, {231, 5, 191, 28}},
                            {&rollback, {428, 5, 189, 28}},
                            {&note, {625, 10, 192, 17}}};
    int shift = 0;
    for (const Place& p : places) {
      const QRect now = p.control->geometry();
      QCOMPARE(now.topLeft(), p.designed.topLeft() + QPoint(shift, 0));
      QCOMPARE(now.height(), p.designed.height());
      if (p.control != &note) {
        QVERIFY(now.width() >= p.designed.width());
        shift += now.width() - p.designed.width();
      }
    }
    // The note keeps its right edge.
    QCOMPARE(note.geometry().right(), places[3].designed.right());
    for (QAbstractButton* control :
         std::initializer_list<QAbstractButton*>{&check_box, &apply, &rollback}) {
      QVERIFY2(control->sizeHint().width() <= control->width(),
               qPrintable(control->objectName() + QStringLiteral(" cuts \"") + control->text() +
                          QStringLiteral("\": it needs ") +
                          QString::number(control->sizeHint().width()) +
                          QStringLiteral(" pixels of ") + QString::number(control->width())));
    }
    const QString shown = note.text();
    const QString whole = note.toolTip().isEmpty() ? shown : note.toolTip();
    if (shown != whole) {
      QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
      const QString kept = shown.chopped(1);
      QVERIFY2(whole.startsWith(kept) && (kept.endsWith(u' ') || whole.at(kept.size()) == u' '),
               qPrintable(QStringLiteral("cut in a word: ") + shown));
    }
    QVERIFY2(note.fontMetrics().horizontalAdvance(shown) <= note.width(), qPrintable(shown));
    window.close();
  }

  // The line editor's context menu and a button box's standard buttons: Qt's
  // own words, in the same language.
  void qtsOwnTextsFollowTheLanguage() {
    if (Pseudo()) return;  // no Qt translation has it: Qt stays English there
    if (qt_language_.isEmpty()) {
      // Qt translates itself into fewer languages than this program: where
      // it has none of its own, its texts stay English and there is nothing
      // to check. No catalogue of Qt's at all means the package is missing.
      const QDir qt_catalogues(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
      if (!qt_catalogues.entryList({QStringLiteral("qtbase_*.qm")}).isEmpty()) return;
      g_skipped = true;
      QSKIP("Qt's translations for this language are missing (Debian: qt6-translations-l10n)");
    }
    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The key follows the text after a tab.
    const QString undo = menu->actions().value(0)->text().section(u'\t', 0, 0);
    const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    // Each shows what Qt's catalogue has for it, which for some languages
    // lacks a few words (Slovak's has no standard buttons); but it must
    // have changed something.
    const QString qt_undo = QCoreApplication::translate("QLineEdit", "&Undo");
    const QString qt_cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    QCOMPARE(undo, qt_undo);
    QCOMPARE(QString(cancel).remove(u'&'), QString(qt_cancel).remove(u'&'));
    QVERIFY2(undo != u"&Undo" || qt_cancel != u"Cancel",
             qPrintable(QStringLiteral("Qt's own texts stay English: ") + undo +
                        QStringLiteral(", ") + cancel));
    if (German()) {
      QCOMPARE(undo, QStringLiteral("&R\u00FCckg\u00E4ngig"));
      QCOMPARE(QString(cancel).remove(u'&'), QStringLiteral("Abbrechen"));
    }
  }

  // German's own plural forms in the notes, not English's.
  void germanPluralsAreRight() {
    if (!German()) return;
    QCOMPARE(QString::fromStdU16String(OutsideAsciiNote(1)),
             QStringLiteral("1 Name beh\u00E4lt Nicht-ASCII"));
    QCOMPARE(QString::fromStdU16String(OutsideAsciiNote(4)),
             QStringLiteral("4 Namen behalten Nicht-ASCII"));
  }
};

}  // namespace glyphwash

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Glyphwash"));
  const QString language = qEnvironmentVariable("LANGUAGE");
  // gettext reads LANGUAGE only under a locale the machine has: "C" means
  // the one asked for is missing.
  const char* locale = std::setlocale(LC_MESSAGES, nullptr);
  if (locale == nullptr || QByteArray(locale) == "C" || QByteArray(locale) == "POSIX") {
    std::printf("SKIP: the locale %s is missing (Debian: locales-all)\n",
                qgetenv("LANG").constData());
    return 77;
  }
  const QString qt_language =
      glyphwash::StartWindowTranslation(glyphwash::ProcessEnvironment().ExecutablePath());
  glyphwash::TranslatedWindowTest test(language, qt_language);
  const int failed = QTest::qExec(&test, argc, argv);
  return failed == 0 && glyphwash::g_skipped ? 77 : failed;
}

#include "translated_window_test.moc"
