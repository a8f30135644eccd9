// A batch applied from the command line is the window's batch, and the
// other way round: both name the folder's record as the folder tree does,
// and share the log under its lock while the window stays open.

#include <QAction>
#include <QPushButton>
#include <QTest>

#include "app/MainWindow.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/run_process.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"
#include "util/encoded_name.h"

namespace glyphwash {

using testing::StartedWindow;

namespace {

using testing::Find;
using testing::GridRows;
using testing::kSafetyNetMs;
using testing::ModalAnswerer;
using testing::ProcessResult;
using testing::Q;
using testing::Sandbox;
using testing::ShowWork;

const std::string kBom(Sandbox::kBom);

#if defined(Q_OS_WIN)
const char* const kProgram = "bin/glyphwash.exe";
const char* const kLineEnd = "\r\n";
#else
const char* const kProgram = "bin/glyphwash";
const char* const kLineEnd = "\n";
#endif

// The sandbox's program, a copy of the built one beside the sandbox's
// table, run in the sandbox's root with its data folder and no display.
ProcessResult RunProgram(const Sandbox& sandbox, const std::vector<std::string>& args) {
  const std::string program = sandbox.root.PathOf(kProgram);
  if (!sandbox.root.Exists(kProgram)) testing::InstallProgram(GLYPHWASH_BINARY, program);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> environment = testing::StartEnvironment();
  environment.push_back("LOCALAPPDATA=" + NameToBytes(sandbox.Path("data")));
  environment.push_back("HOME=" + NameToBytes(sandbox.Path("home")));
  return testing::RunProcess(argv, environment, sandbox.root.Path());
}

}  // namespace

class CommandLineWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void aScriptAppliesWhileTheWindowIsOpenAndTheWindowRollsBack() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.MakeFolder("desktop/work/d\xC3\xA9");
    sandbox.root.WriteFile("desktop/work/b\xC3\xA9.txt", "");
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    ModalAnswerer answerer;
    QVERIFY(ShowWork(window, sandbox));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), QStringList({"dé|de", "bé.txt|be.txt"}),
                              kSafetyNetMs);

    const ProcessResult apply = RunProgram(sandbox, {"apply", "desktop/./work/"});
    QCOMPARE(apply.exit_status, 0);
    QCOMPARE(Q(apply.err), QString());
    const std::string record =
        kBom + "[" + sandbox.Work() + "]\r\nde=d\xC3\xA9\r\nbe.txt=b\xC3\xA9.txt\r\n\r\n";
    QCOMPARE(Q(sandbox.Log()), Q(record));

    // The window still shows the folder as it was; its Apply finds the
    // script's record and renames nothing.
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);
    QCOMPARE(answerer.Texts().size(), 1);
    QVERIFY(answerer.Texts()[0].startsWith(
        "Renames have been recorded for this folder since it was listed"));
    QCOMPARE(Q(sandbox.Log()), Q(record));

    auto& rollback = Find<QPushButton>(window, "btRollback");
    QVERIFY(rollback.isEnabled());
    QTest::mouseClick(&rollback, Qt::LeftButton);
    QCOMPARE(GridRows(grid), QStringList({"dé|de", "bé.txt|be.txt"}));
    QVERIFY(sandbox.root.Exists("desktop/work/d\xC3\xA9"));
    QVERIFY(sandbox.root.Exists("desktop/work/b\xC3\xA9.txt"));
    QCOMPARE(Q(sandbox.Log()), Q(kBom));
    QCOMPARE(answerer.Texts().size(), 1);
  }

  // A folder named outside ASCII reaches the program whole (on Windows the
  // C runtime's argv holds the ANSI code page's guess at it): the record the
  // script leaves is the one the window finds for the folder.
  void aFolderNamedOutsideAsciiReachesTheProgramWhole() {
    const std::string folder =
        "desktop/work/D\xC3\xA9j\xC3\xA0 vu \xD0\x9C\xE2\x82\xAC";  // Déjà vu М€
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.MakeFolder(folder);
    sandbox.root.WriteFile(folder + "/b\xC3\xA9.txt", "");
    const ProcessResult apply = RunProgram(sandbox, {"apply", folder});
    QCOMPARE(apply.exit_status, 0);
    QCOMPARE(Q(apply.err), QString());
    QVERIFY(sandbox.root.Exists(folder + "/be.txt"));

    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs, sandbox.Path(folder));
    ModalAnswerer answerer;
    QVERIFY(testing::ShowActive(window));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), QStringList({"be.txt|be.txt"}), kSafetyNetMs);
    auto& rollback = Find<QPushButton>(window, "btRollback");
    QVERIFY(rollback.isEnabled());
    QTest::mouseClick(&rollback, Qt::LeftButton);
    QVERIFY(sandbox.root.Exists(folder + "/b\xC3\xA9.txt"));
    QCOMPARE(Q(sandbox.Log()), Q(kBom));
    QCOMPARE(answerer.Texts(), QStringList());
  }

  void theWindowAppliesAndAScriptRollsBack() {
    Sandbox sandbox;
    sandbox.WriteTable("e=\xC3\xA9\r\n");
    sandbox.root.WriteFile("desktop/work/b\xC3\xA9.txt", "");
    RealFileSystem fs;
    StartedWindow window(sandbox.paths, fs);
    ModalAnswerer answerer;
    QVERIFY(ShowWork(window, sandbox));
    auto& grid = Find<RenameGrid>(window, "vlRenameList");
    QTRY_COMPARE_WITH_TIMEOUT(GridRows(grid), QStringList({"bé.txt|be.txt"}), kSafetyNetMs);
    QTest::mouseClick(&Find<QPushButton>(window, "btRename"), Qt::LeftButton);
    QVERIFY(sandbox.root.Exists("desktop/work/be.txt"));

    // One folder a line, escaped as every name the commands print ("\"
    // doubled, so Windows paths show theirs twice), in the platform's text
    // lines.
    const ProcessResult log = RunProgram(sandbox, {"log"});
    QCOMPARE(Q(log.out), Q(NameToBytes(EscapeForDisplay(sandbox.Path("desktop/work"))) + kLineEnd));
    // Spelled another way, still the window's folder.
    const ProcessResult rollback =
        RunProgram(sandbox, {"rollback", sandbox.root.Path() + "//desktop/work/."});
    QCOMPARE(rollback.exit_status, 0);
    QCOMPARE(Q(rollback.err), QString());
    QVERIFY(sandbox.root.Exists("desktop/work/b\xC3\xA9.txt"));
    QCOMPARE(Q(sandbox.Log()), Q(kBom));

    // The window's next command sees it.
    Find<QAction>(window, "acRefresh").trigger();
    QCOMPARE(GridRows(grid), QStringList({"bé.txt|be.txt"}));
    QVERIFY(Find<QPushButton>(window, "btRename").isEnabled());
    QVERIFY(!Find<QPushButton>(window, "btRollback").isEnabled());
    QCOMPARE(answerer.Texts(), QStringList());
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::CommandLineWindowTest)
#include "command_line_window_test.moc"
