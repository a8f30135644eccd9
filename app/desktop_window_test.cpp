// The window on a desktop: the question before Apply when rows are marked,
// the desktop's font, the keyboard, screen readers and About.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <filesystem>

#include "app/MainWindow.h"
#include "app/ShellTree.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "renaming/RenameLogDialog.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"

namespace glyphwash {

namespace {

using testing::Find;
using testing::GridRows;
using testing::kSafetyNetMs;
using testing::ModalAnswerer;
using testing::Q;
using testing::Sandbox;
using testing::ShowWork;
using testing::StartedWindow;

// A std::string, so that expected logs can be built with +. A log whose last record was rolled
// back holds just this.
const std::string kBom(Sandbox::kBom);

// café.txt would become cafe.txt, which exists: the window marks it, and a
// batch that tried it would stop there, before dé.txt and fé.txt.
const char* const kFiles[] = {"b\xC3\xA9.txt", "cafe.txt", "caf\xC3\xA9.txt", "d\xC3\xA9.txt",
                              "f\xC3\xA9.txt"};
// In the grid's order, as "current name|proposed name". Row 2 is the one that clashes; the
// accessibility test relies on these positions.
const QStringList kListed = {"bé.txt|be.txt", "cafe.txt|cafe.txt", "café.txt|cafe.txt",
                             "dé.txt|de.txt", "fé.txt|fe.txt"};

// The files are empty because only their names matter here. The table must be written before the
// window is built.
void WriteFiles(const Sandbox& sandbox) {
  sandbox.WriteTable("e=\xC3\xA9\r\n");  // e=é
  for (const char* file : kFiles) sandbox.root.WriteFile(Sandbox::InWork(file), "");
}

// Reads the disk itself rather than the grid, so a list that merely looks renamed cannot pass.
// directory_iterator promises no order, hence the sort.
QStringList Entries(const Sandbox& sandbox) {
  QStringList names;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.Work())) {
    names << Q(entry.path().filename().string());
  }
  names.sort();
  return names;
}

// The letter Alt takes for a caption; empty for none.
QString Mnemonic(const QString& caption) {
  // Lower case makes captions comparable whichever case follows the "&": "&Apply" and "&apply"
  // both give "alt+a". PortableText keeps the result the same in every locale.
  return QKeySequence::mnemonic(caption).toString(QKeySequence::PortableText).toLower();
}

}  // namespace

// Qt Test runs the private slots as tests. Each builds its own Sandbox and window, so no file, log
// or list passes from one to the next. The window is declared after the sandbox and the file
// system and is therefore destroyed before them. The application's font is shared by the whole
// process, so the test that changes it has to put it back.
class DesktopWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with the test of the same name without "_data" and runs that test once for
  // each row, so the four answers start from fresh folders.
  void applyWithMarkedRowsAsksFirst_data() {
    QTest::addColumn<QString>("answer");  // a button's caption, or a key: "Escape", "Return"
    QTest::addColumn<bool>("applied");
    QTest::newRow("apply the others") << "Apply the other 3 renames" << true;
    QTest::newRow("cancel") << "Cancel" << false;
    QTest::newRow("escape") << "Escape" << false;
    QTest::newRow("enter takes the default, Cancel") << "Return" << false;
  }
  // One answer applies the three unmarked renames and then rolls them back; the other three must
  // leave the folder, the log and the buttons as they were.
  void applyWithMarkedRowsAsksFirst() {
    QFETCH(QString, answer);
    QFETCH(bool, applied);
    Sandbox sandbox;
    WriteFiles(sandbox);
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowWork(window, sandbox));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), kListed, kSafetyNetMs);
    // The question depends on a row being marked, so the click waits for the note as well as for
    // the rows.
    QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(window, "lblClashes").text(), "1 name clashes",
                              kSafetyNetMs);

    // Has to exist before the click: the question is modal, and the click does not return until
    // something has answered it.
    ModalAnswerer answerer;
    if (answer == "Escape" || answer == "Return") {
      answerer.AnswerQuestionsWithKey(answer == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
    } else {
      answerer.AnswerQuestionsWithButton(answer);
    }
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);
    QCOMPARE(answerer.Texts(),
             QStringList({"1 row cannot be renamed as proposed (exists: cafe.txt)"}));
    QCOMPARE(answerer.Boxes()[0].icon, QMessageBox::Warning);

    if (!applied) {
      // Cancel, Escape and Return must all end in the same answer. For Return this shows that
      // Cancel is the default button.
      QCOMPARE(answerer.Boxes()[0].answer, QMessageBox::Cancel);
      QCOMPARE(Entries(sandbox),
               QStringList({"bé.txt", "cafe.txt", "café.txt", "dé.txt", "fé.txt"}));
      // A missing log, an empty one and one with nothing but its opening bytes all count as no
      // record. Existence is tested first, so Log() is called only for a file that is there.
      QVERIFY(!sandbox.root.Exists("data/glyphwash/glyphwash.log") || sandbox.Log() == kBom ||
              sandbox.Log().empty());
      QCOMPARE(GridRows(grid), kListed);
      // A refused question leaves Apply available for another try, while Rollback has nothing to
      // undo.
      QVERIFY(Find<QAction>(window, "acRename").isEnabled());
      QVERIFY(!Find<QAction>(window, "acRollback").isEnabled());
      return;
    }
    // The marked row is left out; every other row is renamed and recorded.
    QCOMPARE(Entries(sandbox), QStringList({"be.txt", "cafe.txt", "café.txt", "de.txt", "fe.txt"}));
    // A record is the folder in brackets, then one "new=old" line per rename, then a blank line:
    // bé.txt renamed to be.txt gives "be.txt=bé.txt". café.txt has no line because it kept its
    // name; a line for it would make Rollback touch a file the batch never renamed.
    QCOMPARE(
        Q(sandbox.Log()),
        Q(kBom + "[" + sandbox.Work() +
          "]\r\nbe.txt=b\xC3\xA9.txt\r\nde.txt=d\xC3\xA9.txt\r\nfe.txt=f\xC3\xA9.txt\r\n\r\n"));
    // It stays in the list with its proposal.
    QCOMPARE(GridRows(grid), QStringList({"be.txt|be.txt", "cafe.txt|cafe.txt", "café.txt|cafe.txt",
                                          "de.txt|de.txt", "fe.txt|fe.txt"}));
    // Apply is off after a batch even though the marked row still shows a proposal that differs
    // from its name.
    QVERIFY(!Find<QAction>(window, "acRename").isEnabled());

    // Rollback puts back what the batch renamed, and only that.
    QTest::mouseClick(&Find<QPushButton>(window, "btRollback"), Qt::LeftButton);
    QCOMPARE(Entries(sandbox), QStringList({"bé.txt", "cafe.txt", "café.txt", "dé.txt", "fé.txt"}));
    // The folder's whole record is gone, its bracketed heading included.
    QCOMPARE(Q(sandbox.Log()), Q(kBom));
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), kListed, kSafetyNetMs);
    // Still the one question from Apply: Rollback put up no box of its own.
    QCOMPARE(answerer.Texts().size(), 1);
  }

  // The counterpart of the test above: be.txt is free, so the rename goes ahead on the click
  // alone.
  void applyWithoutMarkedRowsAsksNothing() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile(Sandbox::InWork("b\xC3\xA9.txt"), "");
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowWork(window, sandbox));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), QStringList({"bé.txt|be.txt"}), kSafetyNetMs);
    ModalAnswerer answerer;
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);
    QCOMPARE(answerer.Texts(), QStringList());
    QCOMPARE(Entries(sandbox), QStringList({"be.txt"}));
  }

  // Set before the window is built, as the platform theme sets it from the
  // desktop: every part of the window, and the log dialog, takes it. On
  // Windows each takes the face its design names, which are the desktop's
  // own there, at the desktop's size (the log dialog at its designed 8 pt).
  void theDesktopsFontReachesEveryPart() {
    const QFont before = QApplication::font();
    QFont desktop(QStringLiteral("DejaVu Sans"));
    // Set in pixels so that the parts can be compared with exactly 13, whatever the screen's
    // resolution.
    desktop.setPixelSize(13);
    QApplication::setFont(desktop);
    // A failed QCOMPARE or QVERIFY returns from the test at once, so the old font is put back by a
    // destructor rather than by a last statement. The window is made later and so is destroyed
    // first, while the test's font is still set.
    const struct Restore {
      QFont font;
      ~Restore() { QApplication::setFont(font); }
    } restore{before};
    // fonts-dejavu-core, which the tests' packages bring.
    QCOMPARE(QFontInfo(desktop).family(), QStringLiteral("DejaVu Sans"));
#if defined(Q_OS_WIN)
    const auto designed = [](const char* windows_face) {
      return QString::fromLatin1(windows_face);
    };
#else
    // Ignores the face it is given: for the grid, "Arial" is expected on Windows and "DejaVu Sans"
    // here. Sharing the name `designed` lets the checks below read the same on both platforms.
    const auto designed = [&](const char*) { return desktop.family(); };
#endif

    Sandbox sandbox;
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowWork(window, sandbox));
    const struct {
      const char* name;
      const char* windows_face;
    } parts[] = {{"vlRenameList", "Arial"},          {"tvShell", "Microsoft Sans Serif"},
                 {"cbRenamesOnly", "MS Sans Serif"}, {"btRename", "MS Sans Serif"},
                 {"btRollback", "MS Sans Serif"},    {"lblClashes", "MS Sans Serif"},
                 {"MainMenu", "MS Sans Serif"}};
    for (const auto& part : parts) {
      const QFont font = Find<QWidget>(window, part.name).font();
      // All parts fail on the same source line, so the message has to say which one it was and
      // what font it had.
      QVERIFY2(
          font.family() == designed(part.windows_face) && font.pixelSize() == 13,
          qPrintable(
              QStringLiteral("%1: %2 %3 px").arg(part.name, font.family()).arg(font.pixelSize())));
#if !defined(Q_OS_WIN)
      // The face drawn; on Windows the system's font matching picks the file
      // for a named face, and Wine's offscreen Qt has only the tests' fonts.
      QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
#endif
    }
    ModalAnswerer answerer;
    // Set only at the end of the callback. A check that fails in there returns from the lambda
    // alone, and a dialog that never opens runs none of it; in both cases this stays false and the
    // test fails below.
    bool checked = false;
    answerer.OnDialog([&](QDialog& dialog) {
      QVERIFY(qobject_cast<RenameLogDialog*>(&dialog));
      for (const QWidget* part :
           {static_cast<QWidget*>(&dialog),
            static_cast<QWidget*>(&Find<QListWidget>(dialog, "lbRenameLog"))}) {
        QCOMPARE(part->font().family(), designed("Tahoma"));
#if defined(Q_OS_WIN)
        QCOMPARE(part->font().pointSize(), 8);
#else
        QCOMPARE(part->font().pixelSize(), 13);
#endif
      }
      checked = true;
      // Closes the dialog, which lets the trigger() that opened it return.
      dialog.reject();
    });
    Find<QAction>(window, "acOpenLog").trigger();
    QVERIFY(checked);
  }

  // Every menu, item, button and the check box has a letter for Alt, none
  // taken twice where Alt reaches them together.
  void everyCaptionHasItsOwnMnemonic() {
    Sandbox sandbox;
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    // Gathers what Alt reaches in the window itself: the menu bar's titles, both buttons and the
    // check box share one set of letters.
    QStringList top;
    for (QAction* menu : window.menuBar()->actions()) top << menu->text();
    for (const char* name : {"btRename", "btRollback"}) {
      top << Find<QPushButton>(window, name).text();
    }
    top << Find<QCheckBox>(window, "cbRenamesOnly").text();
    // Reports the caption at fault. Of two captions with the same letter, the later one is named.
    const auto check_unique = [](const QStringList& captions) {
      QSet<QString> seen;
      for (const QString& caption : captions) {
        const QString letter = Mnemonic(caption);
        QVERIFY2(!letter.isEmpty(), qPrintable(caption));
        QVERIFY2(!seen.contains(letter), qPrintable(caption));
        seen.insert(letter);
      }
    };
    check_unique(top);
    // Each menu is checked by itself, because its letters count only while it is open; an item may
    // reuse a letter of the menu bar or of another menu.
    for (const char* menu : {"N1", "mnTable", "mnAbout"}) {
      QStringList items;
      for (QAction* item : Find<QMenu>(window, menu).actions()) {
        // The copyright notice is a line of text, not a command.
        if (!item->isSeparator() && item->objectName() != "mnCopyright") items << item->text();
      }
      check_unique(items);
    }
    // Pins one particular letter; the uniqueness checks would accept any free one.
    QCOMPARE(Mnemonic(Find<QAction>(window, "mnEncodingAuto").text()), "alt+a");
  }

  void keysReachTheMenusTheLogAndQuit() {
    Sandbox sandbox;
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowWork(window, sandbox));
    auto& renames = Find<QMenu>(window, "N1");

    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(renames.isVisible(), kSafetyNetMs);
    // Closed, and waited for, before F10 is pressed. Otherwise the next check could pass on the
    // menu Alt+R had opened.
    renames.close();
    QTRY_VERIFY_WITH_TIMEOUT(!renames.isVisible(), kSafetyNetMs);
    QTest::keyClick(&window, Qt::Key_F10);
    QTRY_VERIFY_WITH_TIMEOUT(renames.isVisible(), kSafetyNetMs);
    renames.close();
    QTRY_VERIFY_WITH_TIMEOUT(!renames.isVisible(), kSafetyNetMs);

    // The menu items show their keys.
    QCOMPARE(Find<QAction>(window, "mnLog").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(Find<QAction>(window, "mnQuit").shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    {
      ModalAnswerer answerer;
      answerer.OnDialog([](QDialog& dialog) {
        QVERIFY(qobject_cast<RenameLogDialog*>(&dialog));
        dialog.reject();
      });
      QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
      // Shows that Ctrl+O itself opened the dialog: the key press returns only after the callback
      // has rejected it.
      QVERIFY(answerer.DialogHandled());
    }

    // The dialog gone, the window is the active one again, as for a user.
    QVERIFY(testing::ShowActive(window));
    // Removes any layout saved so far, so the key found after quitting can only come from this
    // close.
    sandbox.RemoveLayout();
    QVERIFY(!sandbox.HasLayoutKey(u"foMain"));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), kSafetyNetMs);
    // Saved as on any close.
    QVERIFY(sandbox.HasLayoutKey(u"foMain"));
  }

  // Compares two pictures of the same tree, one with the focus and one without. The current row
  // must gain a frame, and nothing outside that row may change.
  void theTreeShowsWhenItHasTheFocus() {
    Sandbox sandbox;
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowWork(window, sandbox));
    auto& tree = Find<ShellTree>(window, "tvShell");
    tree.setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(tree.hasFocus(), kSafetyNetMs);
    const QImage focused = tree.viewport()->grab().toImage();
    Find<RenameGrid>(window, "vlRenameList").setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!tree.hasFocus(), kSafetyNetMs);
    const QImage unfocused = tree.viewport()->grab().toImage();
    // A frame in the selection's text colour along the current row, there
    // only while the tree has the focus.
    const QRect current = tree.visualRect(tree.currentIndex());
    const QColor frame = tree.palette().color(QPalette::HighlightedText);
    // Counts the pixels in the frame's colour on one line, just below the row's top edge, leaving
    // out the ends. A row 200 pixels wide with left 0 has right 199, so x runs from 2 to 196,
    // which is 195 pixels.
    const auto framed = [&](const QImage& shot) {
      int count = 0;
      for (int x = current.left() + 2; x < current.right() - 2; ++x) {
        count += shot.pixelColor(x, current.top() + 1) == frame;
      }
      return count;
    };
    // Asks for more than a third of the width, 67 pixels or more out of 200, so the frame need not
    // be an unbroken line.
    QVERIFY2(framed(focused) > current.width() / 3, qPrintable(QString::number(framed(focused))));
    QCOMPARE(framed(unfocused), 0);
    // Only the current row differs: the selection itself stays as visible.
    for (int y = 0; y < focused.height(); ++y) {
      // QRect's bottom() is the last line inside the rectangle, so both ends are inclusive. With
      // "<" the row's lowest line would be compared too, and a frame drawn there would fail the
      // test.
      if (y >= current.top() && y <= current.bottom()) continue;
      for (int x = 0; x < focused.width(); ++x) {
        if (focused.pixel(x, y) != unfocused.pixel(x, y))
          QFAIL("a row other than the current changed");
      }
    }
  }

  void screenReadersHearNamesAndStates() {
    Sandbox sandbox;
    WriteFiles(sandbox);
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(ShowWork(window, sandbox));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), kListed, kSafetyNetMs);
    // The third row's description comes from the clash, so the cells are read only once the note
    // shows that it has been found.
    QTRY_COMPARE_WITH_TIMEOUT(Find<QLabel>(window, "lblClashes").text(), "1 name clashes",
                              kSafetyNetMs);

    QAccessibleInterface* tree =
        QAccessible::queryAccessibleInterface(&Find<ShellTree>(window, "tvShell"));
    // The query gives null for an object that has no accessible interface, so this has to come
    // before the first use.
    QVERIFY(tree);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Folders"));
    QVERIFY(!tree->text(QAccessible::Description).isEmpty());
    // The header is hidden; whatever reads it hears the column's name, not "1".
    QCOMPARE(Find<ShellTree>(window, "tvShell").headerItem()->text(0), QStringLiteral("Folder"));
    // Which children are exposed, and whether one is a header, is up to Qt. The loop may therefore
    // find nothing to check, and the header item is checked directly above.
    for (int i = 0; i < tree->childCount(); ++i) {
      QAccessibleInterface* child = tree->child(i);
      if (child && child->role() == QAccessible::ColumnHeader) {
        QCOMPARE(child->text(QAccessible::Name), QStringLiteral("Folder"));
      }
    }

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Renames"));
    QVERIFY(list->text(QAccessible::Description).contains("Ctrl+Delete"));
    QAccessibleTableInterface* table = list->tableInterface();
    QVERIFY(table);
    // One state per row of kListed: bé.txt has a free new name, cafe.txt proposes its own name,
    // and café.txt wants the name cafe.txt holds, so its reason is spelled out.
    const QStringList states = {"changes", "unchanged", "cannot be renamed: exists: cafe.txt",
                                "changes", "changes"};
    for (int row = 0; row < states.size(); ++row) {
      // Both columns must carry the row's state, so a reader hears it from the old name as well as
      // from the new one.
      for (int column = 0; column < 2; ++column) {
        QAccessibleInterface* cell = table->cellAt(row, column);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Description), states[row]);
      }
    }
  }

  void aboutTellsVersionLicenceFilesAndWhereToReport() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    QStringList about;
    for (QAction* item : Find<QMenu>(window, "mnAbout").actions()) about << item->text();
    // Compares the complete menu, so an added, removed or reordered item fails here.
    QCOMPARE(about, QStringList({"About &Glyphwash...",
                                 "Glyphwash \u00A9 2026 Korvane. All rights reserved."}));
    ModalAnswerer answerer;
    Find<QAction>(window, "mnAboutGlyphwash").trigger();
    QCOMPARE(answerer.Texts().size(), 1);
    const QString text = answerer.Texts()[0];
    // The version macro has to be a string literal, since it is joined to its neighbours at
    // compile time. The line break after it keeps a longer version, such as one with a suffix,
    // from passing.
    QVERIFY2(text.startsWith("Glyphwash " GLYPHWASH_TEST_VERSION "\n"), qPrintable(text));
    QVERIFY(text.contains("All rights reserved."));
    // These paths lie in the sandbox, so the box can only contain them if it shows the paths the
    // window was given.
    QVERIFY(text.contains(Q(sandbox.paths.subst_table)));
    QVERIFY(text.contains(Q(sandbox.paths.log_file)));
    QVERIFY(text.contains("Report problems to: Glyphwash developers <glyphwash@example.org>"));
  }
};

}  // namespace glyphwash

// Makes the QApplication and runs the slots. The class is declared in a .cpp file, so moc's output
// has to be included after it; without that its meta-object would be undefined when linking.
QTEST_MAIN(glyphwash::DesktopWindowTest)
#include "desktop_window_test.moc"
