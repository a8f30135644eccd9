// The window over a medium that answers only when the test lets it: it
// lives through a listing, an Apply and a Rollback, shows their progress,
// stops them on Cancel or Esc, asks before it closes in the middle of a
// batch, and lives on when the work throws. The work is held at a chosen
// call (FaultyFileSystem::HoldAfter), so it is still running when the test
// acts, however fast or loaded the machine.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "app/MainWindow.h"
#include "app/ShellTree.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "renaming/rename_log_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"

namespace glyphwash {

using testing::StartedWindow;

namespace {

using testing::FaultyFileSystem;
using testing::Find;
using testing::GridRows;
using testing::kSafetyNetMs;
using testing::ModalAnswerer;
using testing::Sandbox;
using testing::ShowActive;
using testing::When;
using Op = FaultyFileSystem::Op;

QProgressDialog* ShownProgress(MainWindow& window) {
  auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("progress"));
  return dialog && dialog->isVisible() ? dialog : nullptr;
}

// Rows whose old and new names agree (renamed, or never to be).
int SameRows(const RenameGrid& grid) {
  int same = 0;
  for (const QString& row : GridRows(grid)) {
    const QStringList names = row.split(u'|');
    same += names.size() == 2 && names[0] == names[1] ? 1 : 0;
  }
  return same;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    count_ += event->type() == QEvent::Paint ? 1 : 0;
    return false;
  }

 private:
  int count_ = 0;
};

// While the file system holds the work: once the progress shows, `inspect`
// looks at the window, the window is made larger, and once its list has
// painted again -- its thread answers the user while the worker waits --
// the work is released. `repainted` says whether that was seen.
void WhileHeld(MainWindow& window, FaultyFileSystem& fs, bool& repainted,
               std::function<void()> inspect) {
  auto* paints = new PaintCounter(*Find<RenameGrid>(window, "vlRenameList").viewport());
  paints->setParent(&window);
  When(
      window, [&window, &fs] { return fs.Held() && ShownProgress(window); },
      [&window, &fs, &repainted, paints, inspect = std::move(inspect)] {
        inspect();
        const int before = paints->Count();
        window.resize(window.width() + 40, window.height() + 30);
        When(
            window, [&fs, paints, before] { return fs.Held() && paints->Count() > before; },
            [&fs, &repainted, paints] {
              repainted = true;
              delete paints;
              fs.Release();
            });
      });
}

}  // namespace

class LongWorkTest : public QObject {
  Q_OBJECT

 private:
  static constexpr int kFiles = 300;
  static constexpr int kFew = 3;
  // Where the file system holds the work: far enough in that some of it is
  // done, far enough from the end that most of it is still to come.
  static constexpr int kHeldAt = 20;

  // `files` files "café<n>.txt" in the work folder, proposed as "cafe<n>.txt"
  // by the table.
  struct HeldWork {
    Sandbox sandbox;
    RealFileSystem real;
    FaultyFileSystem fs{real};

    explicit HeldWork(int files = kFiles) {
      sandbox.WriteTable("e=\xC3\xA9\r\n");
      for (int i = 0; i < files; ++i) {
        sandbox.root.WriteFile(Sandbox::InWork("caf\xC3\xA9" + std::to_string(i) + ".txt"), "");
      }
    }
    int Named(const char* prefix) const {
      int count = 0;
      for (const auto& entry : std::filesystem::directory_iterator(sandbox.Work())) {
        count += entry.path().filename().string().starts_with(prefix) ? 1 : 0;
      }
      return count;
    }
    std::size_t Recorded() {
      RenameLogFile log(real, sandbox.paths.log_file);
      if (!log.Load().ok()) return SIZE_MAX;
      return log.ReadRecord(sandbox.Path("desktop/work")).size();
    }
  };

  // Selects the work folder and waits until its listing is in the list.
  [[nodiscard]] static bool ListWork(MainWindow& window, HeldWork& work, int files = kFiles) {
    auto& tree = Find<ShellTree>(window, "tvShell");
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    return ShowActive(window) && tree.SetPath(work.sandbox.Path("desktop/work")) &&
           QTest::qWaitFor([&] { return grid.model()->rowCount() == files; }, kSafetyNetMs);
  }

 private slots:
  // Each kind of work held in its middle: the progress says what is being
  // done, the window repaints, and what could start other work is off.
  void theWindowLivesWhileAListingAnApplyAndARollbackAreHeld() {
    HeldWork work;
    StartedWindow window(work.sandbox.paths, work.fs);
    ModalAnswerer answerer;
    const auto release = qScopeGuard([&] { work.fs.Release(); });
    auto& grid = Find<RenameGrid>(window, "vlRenameList");

    bool listing_repainted = false;
    QString listing_progress;
    work.fs.HoldAfter(Op::ListFolder, kHeldAt);
    WhileHeld(window, work.fs, listing_repainted,
              [&] { listing_progress = ShownProgress(window)->labelText(); });
    QVERIFY(ListWork(window, work));
    QVERIFY(listing_repainted);
    QVERIFY2(listing_progress.startsWith("Reading " + testing::Q(work.sandbox.Work()) + ": ") &&
                 listing_progress.endsWith(" entries"),
             qPrintable(listing_progress));
    QCOMPARE(SameRows(grid), 0);

    // What the user sees and can reach in the middle of the batch.
    bool apply_repainted = false;
    bool progress_named_a_file = false;
    bool anything_enabled = true;
    bool editor_opened = false;
    work.fs.HoldAfter(Op::Rename, kHeldAt);
    WhileHeld(window, work.fs, apply_repainted, [&] {
      QProgressDialog& dialog = *ShownProgress(window);
      progress_named_a_file = dialog.labelText().startsWith("Renaming caf\u00E9") &&
                              dialog.maximum() == kFiles && dialog.value() > 0 &&
                              dialog.value() <= kHeldAt;
      anything_enabled = Find<QPushButton>(window, "btRename").isEnabled() ||
                         Find<QPushButton>(window, "btRollback").isEnabled() ||
                         Find<QWidget>(window, "tvShell").isEnabled() ||
                         Find<QCheckBox>(window, "cbRenamesOnly").isEnabled() ||
                         Find<QAction>(window, "mnLog").isEnabled() ||
                         Find<QAction>(window, "mnRefresh").isEnabled() ||
                         Find<QAction>(window, "mnRename").isEnabled();
      grid.setFocus();
      QTest::keyClick(&grid, Qt::Key_F2);
      editor_opened = grid.CellEditor() != nullptr;
    });
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);
    QVERIFY(apply_repainted);
    QVERIFY(progress_named_a_file);
    QVERIFY(!anything_enabled);
    QVERIFY(!editor_opened);
    QCOMPARE(work.Named("cafe"), kFiles);
    QCOMPARE(SameRows(grid), kFiles);
    QVERIFY(answerer.Texts().isEmpty());
    QVERIFY(Find<QWidget>(window, "tvShell").isEnabled());
    QVERIFY(Find<QPushButton>(window, "btRollback").isEnabled());
    QVERIFY(!ShownProgress(window));

    bool rollback_repainted = false;
    bool progress_named_a_restore = false;
    work.fs.HoldAfter(Op::Rename, kHeldAt);
    WhileHeld(window, work.fs, rollback_repainted, [&] {
      progress_named_a_restore = ShownProgress(window)->labelText().startsWith("Restoring cafe");
    });
    QTest::mouseClick(&Find<QPushButton>(window, "btRollback"), Qt::LeftButton);
    QVERIFY(rollback_repainted);
    QVERIFY(progress_named_a_restore);
    QCOMPARE(work.Named("caf\xC3\xA9"), kFiles);
    QVERIFY(answerer.Texts().isEmpty());
  }

  // Cancel in the progress dialog stops Apply before its next rename: every
  // rename done is recorded and shown, the message says how many, and the
  // record rolls back every one of them.
  void cancelledApplyRollsBackWhatItRenamed() {
    HeldWork work;
    StartedWindow window(work.sandbox.paths, work.fs);
    ModalAnswerer answerer;
    const auto release = qScopeGuard([&] { work.fs.Release(); });
    QVERIFY(ListWork(window, work));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");

    work.fs.HoldAfter(Op::Rename, kHeldAt);
    bool shown_again = false;  // the dialog came back while the stop waited
    When(
        window, [&] { return work.fs.Held() && ShownProgress(window); },
        [&] {
          QTest::mouseClick(ShownProgress(window)->findChild<QPushButton*>(), Qt::LeftButton);
          // The work is still held: two refreshes of the dialog go by, each
          // of which showed it again before.
          QSignalSpy ticks(window.findChild<QTimer*>(QStringLiteral("progressRefresh")),
                           &QTimer::timeout);
          shown_again = !QTest::qWaitFor([&] { return ticks.count() >= 2; }, kSafetyNetMs) ||
                        ShownProgress(window) != nullptr;
          work.fs.Release();
        });
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);

    QVERIFY2(!shown_again, "the progress dialog came back after Cancel");
    QCOMPARE(work.Named("cafe"), kHeldAt);
    QCOMPARE(work.Recorded(), std::size_t(kHeldAt));
    QCOMPARE(SameRows(grid), kHeldAt);
    QCOMPARE(answerer.Texts(),
             QStringList(QStringLiteral("The renaming was stopped: %1 of %2 entries were "
                                        "renamed.\nThey are recorded and can be rolled back.")
                             .arg(kHeldAt)
                             .arg(kFiles)));
    QVERIFY(Find<QPushButton>(window, "btRollback").isEnabled());
    QVERIFY(!Find<QPushButton>(window, "btRename").isEnabled());
    QVERIFY(!ShownProgress(window));

    QTest::mouseClick(&Find<QPushButton>(window, "btRollback"), Qt::LeftButton);
    QCOMPARE(work.Named("caf\xC3\xA9"), kFiles);
    QCOMPARE(work.Recorded(), std::size_t(0));
  }

  // Esc stops Rollback before its next entry; what is left stays recorded
  // and Rollback stays available for it.
  void escapeStopsRollbackAndKeepsTheRestRecorded() {
    HeldWork work;
    StartedWindow window(work.sandbox.paths, work.fs);
    ModalAnswerer answerer;
    const auto release = qScopeGuard([&] { work.fs.Release(); });
    QVERIFY(ListWork(window, work));
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);
    QCOMPARE(work.Named("cafe"), kFiles);

    work.fs.HoldAfter(Op::Rename, kHeldAt);
    When(
        window, [&] { return work.fs.Held(); },
        [&] {
          testing::Press(Qt::Key_Escape);
          work.fs.Release();
        });
    QTest::mouseClick(&Find<QPushButton>(window, "btRollback"), Qt::LeftButton);

    QCOMPARE(work.Named("caf\xC3\xA9"), kHeldAt);
    QCOMPARE(work.Recorded(), std::size_t(kFiles - kHeldAt));
    QCOMPARE(answerer.Texts(),
             QStringList(QStringLiteral("The rollback was stopped: %1 of %2 entries were "
                                        "restored.\nThe rest stay recorded; roll back again to "
                                        "restore them.")
                             .arg(kHeldAt)
                             .arg(kFiles)));
    QVERIFY(Find<QPushButton>(window, "btRollback").isEnabled());

    QTest::mouseClick(&Find<QPushButton>(window, "btRollback"), Qt::LeftButton);
    QCOMPARE(work.Named("caf\xC3\xA9"), kFiles);
    QCOMPARE(work.Recorded(), std::size_t(0));
  }

  void closingDuringApplyAsks_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("Yes stops the batch and closes") << true;
    QTest::newRow("No lets the batch finish") << false;
  }
  void closingDuringApplyAsks() {
    QFETCH(bool, stop);
    HeldWork work;
    StartedWindow window(work.sandbox.paths, work.fs);
    ModalAnswerer answerer;
    const auto release = qScopeGuard([&] { work.fs.Release(); });
    answerer.AnswerQuestionsWith(stop ? QMessageBox::Yes : QMessageBox::No);
    QVERIFY(ListWork(window, work));

    work.fs.HoldAfter(Op::Rename, kHeldAt);
    When(
        window, [&] { return work.fs.Held(); },
        [&] {
          window.close();  // returns once the question is answered
          work.fs.Release();
        });
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);

    const int renamed = work.Named("cafe");
    QCOMPARE(work.Recorded(), std::size_t(renamed));
    QVERIFY(!answerer.Texts().isEmpty());
    QVERIFY(answerer.Texts().front().startsWith("Apply is still renaming."));
    if (stop) {
      QCOMPARE(renamed, kHeldAt);
      QCOMPARE(answerer.Texts().size(), 2);
      QVERIFY(answerer.Texts()[1].contains(
          QStringLiteral("%1 of %2 entries were renamed").arg(kHeldAt).arg(kFiles)));
      QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), kSafetyNetMs);
      QVERIFY(work.sandbox.HasLayoutKey(u"foMain"));
    } else {
      QCOMPARE(renamed, kFiles);
      QCOMPARE(answerer.Texts().size(), 1);
      // A close wrongly kept for later would be a posted event: it runs now.
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      QVERIFY(window.isVisible());
    }
  }

  // A large folder's rows show before their clash check has run (here the
  // medium's rules are held until the test lets them go): until it ends,
  // Apply, the cell editor and the removal of rows wait, and the clash is
  // noted after. A close meanwhile waits for the check and asks nothing.
  void aLargeListShowsBeforeItsClashCheckAndApplyWaitsForIt() {
    constexpr int kMany = 6000;  // more than the window checks before showing
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    for (int i = 0; i < kMany; ++i) {
      sandbox.root.WriteFile(Sandbox::InWork("caf\xC3\xA9" + std::to_string(i) + ".txt"), "");
    }
    sandbox.root.WriteFile(Sandbox::InWork("cafe0.txt"), "");  // what café0.txt becomes
    RealFileSystem real;
    FaultyFileSystem fs{real};
    StartedWindow window(sandbox.paths, fs);
    ModalAnswerer answerer;
    const auto release = qScopeGuard([&] { fs.Release(); });
    QVERIFY(ShowActive(window));
    auto& tree = Find<ShellTree>(window, "tvShell");
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    auto& note = Find<QLabel>(window, "lblClashes");
    auto& apply = Find<QPushButton>(window, "btRename");
    const auto renamed = [&] {
      int count = 0;
      for (const auto& entry : std::filesystem::directory_iterator(sandbox.Work())) {
        count += entry.path().filename().string().starts_with("cafe") ? 1 : 0;
      }
      return count - 1;  // cafe0.txt was there
    };

    // The listing of this many rows asks for no rules: the check's is the first.
    fs.HoldAfter(Op::FolderNameRules, 1);
    QVERIFY(tree.SetPath(sandbox.Path("desktop/work")));
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), kMany + 1, kSafetyNetMs);
    QTRY_VERIFY_WITH_TIMEOUT(fs.Held(), kSafetyNetMs);
    QCOMPARE(note.text(), QStringLiteral("Checking the new names..."));
    QVERIFY(grid.isEnabled());
    QVERIFY(!apply.isEnabled());
    QVERIFY(!Find<QAction>(window, "mnRename").isEnabled());
    QTest::keyClick(&window, Qt::Key_Return);  // the window's Enter is Apply's
    grid.setFocus();
    grid.SetCurrentGridRow(2);  // café0.txt, after cafe0.txt
    QTest::keyClick(&grid, Qt::Key_F2);
    QVERIFY(!grid.CellEditor());
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(grid.model()->rowCount(), kMany + 1);
    fs.Release();

    QTRY_COMPARE_WITH_TIMEOUT(note.text(), QStringLiteral("1 name clashes"), kSafetyNetMs);
    QVERIFY(apply.isEnabled());
    QCOMPARE(grid.model()->index(1, 1).data(Qt::ToolTipRole).toString(),
             QStringLiteral("This name is already taken by \"cafe0.txt\""));
    QCOMPARE(renamed(), 0);
    QVERIFY(answerer.Texts().isEmpty());

    // Read again, and closed while the check runs.
    fs.HoldAfter(Op::FolderNameRules, 1);
    QTest::keyClick(&window, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(fs.Held(), kSafetyNetMs);
    QCOMPARE(note.text(), QStringLiteral("Checking the new names..."));
    window.close();
    QVERIFY(window.isVisible());
    fs.Release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), kSafetyNetMs);
    QVERIFY(answerer.Texts().isEmpty());
    QCOMPARE(renamed(), 0);
  }

  // What the worker throws (here through the file system: memory running
  // out, or a length error) ends that work with a box that names the folder
  // and the reason, and nothing else: the program goes on, every rename that
  // ran is in the log, and the window works on -- F5 lists the folder again,
  // and Apply and Rollback run to their end.
  void anExceptionOnTheWorkerEndsThatWorkWithABox_data() {
    QTest::addColumn<QString>("command");  // list, apply or rollback
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("call");            // of `op`, counted from the command on
    QTest::addColumn<bool>("out_of_memory");  // std::bad_alloc, else std::length_error
    QTest::addColumn<QString>("text");        // the box's first and last lines
    QTest::addColumn<QString>("advice");
    QTest::addColumn<int>("renamed");   // entries under their new names when the box comes
    QTest::addColumn<int>("recorded");  // and the entries the log holds then
    const QString list_again = QStringLiteral("F5 reads the folder again.");
    const QString recorded =
        QStringLiteral("The renames done before are recorded and can be rolled back.");
    QTest::newRow("listing: reading the folder")
        << "list" << int(Op::ListFolder) << 1 << true
        << "The listing stopped: the program ran out of memory." << list_again << 0 << 0;
    QTest::newRow("listing: the medium's rules for the check")
        << "list" << int(Op::FolderNameRules) << 1 << false
        << "The listing stopped on an unexpected error." << list_again << 0 << 0;
    QTest::newRow("Apply: taking the log")
        << "apply" << int(Op::LockExclusive) << 1 << true
        << "The renaming stopped: the program ran out of memory." << recorded << 0 << 0;
    // The second write is the record's closing line, after every rename.
    QTest::newRow("Apply: closing the record")
        << "apply" << int(Op::Append) << 2 << false
        << "The renaming stopped on an unexpected error." << recorded << kFew << kFew;
    // Every name is back, and the file still lists them: the next Rollback
    // finds them back and drops the record.
    QTest::newRow("Rollback: saving the log")
        << "rollback" << int(Op::WriteFileAtomic) << 1 << true
        << "The rollback stopped: the program ran out of memory."
        << "Roll back again to restore the rest." << 0 << kFew;
  }
  void anExceptionOnTheWorkerEndsThatWorkWithABox() {
    QFETCH(QString, command);
    QFETCH(int, op);
    QFETCH(int, call);
    QFETCH(bool, out_of_memory);
    QFETCH(QString, text);
    QFETCH(QString, advice);
    QFETCH(int, renamed);
    QFETCH(int, recorded);
    HeldWork work(kFew);
    StartedWindow window(work.sandbox.paths, work.fs);
    ModalAnswerer answerer;
    auto& tree = Find<ShellTree>(window, "tvShell");
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    auto& apply = Find<QPushButton>(window, "btRename");
    auto& rollback = Find<QPushButton>(window, "btRollback");
    QVERIFY(ShowActive(window));
    if (command != "list") QVERIFY(ListWork(window, work, kFew));
    if (command == "rollback") {
      QTest::mouseClick(&apply, Qt::LeftButton);
      QCOMPARE(work.Named("cafe"), kFew);
    }

    const auto thrower = out_of_memory ? std::function<void()>([] { throw std::bad_alloc(); })
                                       : [] { throw std::length_error("basic_string::_M_create"); };
    work.fs.ThrowOnCall(static_cast<Op>(op), call, thrower);
    if (command == "list") {
      QVERIFY(tree.SetPath(work.sandbox.Path("desktop/work")));
      QTRY_VERIFY_WITH_TIMEOUT(!answerer.Texts().isEmpty(), kSafetyNetMs);
    } else {
      QTest::mouseClick(command == "apply" ? &apply : &rollback, Qt::LeftButton);
    }
    const QString folder = testing::Q(work.sandbox.Path("desktop/work"));
    QCOMPARE(answerer.Texts(), QStringList(text + "\n" + folder + "\n" + advice));
    QCOMPARE(work.Named("cafe"), renamed);
    QCOMPARE(work.Recorded(), std::size_t(recorded));
    if (command == "list") {
      QCOMPARE(GridRows(grid), QStringList("|"));
      QCOMPARE(Find<QLabel>(window, "lblClashes").text(),
               QStringLiteral("Listing stopped: F5 reads the folder again"));
    }

    work.fs.HealAll();
    QVERIFY(ShowActive(window));  // the keys come back from the box
    QTest::keyClick(&window, Qt::Key_F5);
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), kFew, kSafetyNetMs);
    if (recorded == 0) {
      QVERIFY(apply.isEnabled());
      QTest::mouseClick(&apply, Qt::LeftButton);
      QCOMPARE(work.Named("cafe"), kFew);
    }
    QVERIFY(rollback.isEnabled());
    QTest::mouseClick(&rollback, Qt::LeftButton);
    QCOMPARE(work.Named("caf\xC3\xA9"), kFew);
    QCOMPARE(work.Recorded(), std::size_t(0));
    QCOMPARE(answerer.Texts().size(), 1);
  }

  // A stopped listing leaves an empty list with a note; selecting another
  // folder stops the listing that runs and lists that one.
  void aListingStopsOnEscapeAndForAnotherFolder() {
    HeldWork work;
    work.sandbox.root.MakeFolder("desktop/other");
    work.sandbox.root.WriteFile("desktop/other/one.txt", "");
    StartedWindow window(work.sandbox.paths, work.fs);
    ModalAnswerer answerer;
    const auto release = qScopeGuard([&] { work.fs.Release(); });
    QVERIFY(ShowActive(window));
    auto& tree = Find<ShellTree>(window, "tvShell");
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    auto& note = Find<QLabel>(window, "lblClashes");
    // Held in the middle of the work folder's listing, the test acts, and
    // the listing goes on once the window has taken the act in.
    const auto hold_listing_then = [&](
                                       std::function<void()> act,
                                       std::function<bool()> taken_in = [] { return true; }) {
      work.fs.HoldAfter(Op::ListFolder, kHeldAt);
      When(
          window, [&] { return work.fs.Held() && ShownProgress(window); },
          [&, act = std::move(act), taken_in = std::move(taken_in)] {
            act();
            When(window, taken_in, [&] { work.fs.Release(); });
          });
    };

    hold_listing_then([] { testing::Press(Qt::Key_Escape); });
    QVERIFY(tree.SetPath(work.sandbox.Path("desktop/work")));
    QTRY_VERIFY_WITH_TIMEOUT(note.text().startsWith("Listing stopped"), kSafetyNetMs);
    QCOMPARE(GridRows(grid), QStringList("|"));
    QVERIFY(!grid.isEnabled());
    QVERIFY(!Find<QPushButton>(window, "btRename").isEnabled());

    // The keys are back from the dialog.
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), kSafetyNetMs);
    QTest::keyClick(&window, Qt::Key_F5);  // reads the folder again, not stopped
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->rowCount(), kFiles, kSafetyNetMs);
    QVERIFY(note.text().isEmpty());

    tree.SetPath(work.sandbox.Path("desktop"));
    QTRY_VERIFY_WITH_TIMEOUT(grid.model()->rowCount() < kFiles, kSafetyNetMs);
    // The tree reports a new selection a moment later.
    bool reported = false;
    connect(&tree, &ShellTree::Changed, &window, [&] { reported = true; });
    hold_listing_then(
        [&] {
          reported = false;
          tree.SetPath(work.sandbox.Path("desktop/other"));
        },
        [&] { return reported; });
    tree.SetPath(work.sandbox.Path("desktop/work"));
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), QStringList("one.txt|one.txt"), kSafetyNetMs);

    // A listing changes nothing: a close stops it without a question.
    hold_listing_then([&] { window.close(); });
    tree.SetPath(work.sandbox.Path("desktop/work"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), kSafetyNetMs);
    QVERIFY(answerer.Texts().isEmpty());
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::LongWorkTest)
#include "long_work_test.moc"
