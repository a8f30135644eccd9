// The command line as scripts use it: the real program in its own process,
// on real temporary folders, with a table of the test's beside it and no
// display at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::ProcessResult;
using testing::TempFolder;
using testing::TreeSnapshot;

const std::string kBom = "\xEF\xBB\xBF";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// á à -> a, Ä Á -> A, é -> e, É -> E, ö -> o, ü ú -> u, Ü -> U, ñ Ñ -> n N.
const std::string kTable = kBom +
                           "a=\xC3\xA1\xC3\xA0\r\nA=\xC3\x84\xC3\x81\r\ne=\xC3\xA9\r\n"
                           "E=\xC3\x89\r\no=\xC3\xB6\r\nu=\xC3\xBC\xC3\xBA\r\nU=\xC3\x9C\r\n"
                           "n=\xC3\xB1\r\nN=\xC3\x91\r\n";

class CommandLineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program_ = new TempFolder;
    program_->MakeFolder("bin");
    testing::InstallProgram(GLYPHWASH_BINARY, program_->PathOf("bin/glyphwash"));
    program_->WriteFile("bin/glyphwash.ini", kTable);
    // The ASCII table as shipped, where a build puts it.
    program_->WriteFile("bin/glyphwash-ascii.ini", ReadWhole(GLYPHWASH_ASCII_TABLE));
  }
  static void TearDownTestSuite() {
    delete program_;
    program_ = nullptr;
  }

  CommandLineTest() { root_.MakeFolder("data"); }

  // Runs glyphwash with `args` in `folder` (relative to the root), with no
  // DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM: a command needs none.
  // `locale`: the one variable that sets it.
  ProcessResult Run(std::vector<std::string> args, const std::string& folder = "",
                    const std::string& locale = "LC_ALL=C.UTF-8") const {
    args.insert(args.begin(), program_->PathOf("bin/glyphwash"));
    const std::string cwd = folder.empty() ? root_.Path() : root_.PathOf(folder);
    return testing::RunProcess(args,
                               {"HOME=" + root_.Path(), "LOCALAPPDATA=" + root_.PathOf("data"),
                                "PATH=/usr/bin:/bin", locale, "PWD=" + cwd},
                               cwd);
  }

  // Runs glyphwash as Run does, but as nobody when the test runs as root,
  // who may read and change anything. The program's folders are opened to
  // everyone; the test opens the rest it needs.
  ProcessResult RunUnprivileged(std::vector<std::string> args) const {
    EXPECT_EQ(chmod(program_->Path().c_str(), 0755), 0);
    EXPECT_EQ(chmod(program_->PathOf("bin").c_str(), 0755), 0);
    args.insert(args.begin(), program_->PathOf("bin/glyphwash"));
    return testing::RunProcess(args, {"LOCALAPPDATA=" + root_.PathOf("data"), "PATH=/usr/bin:/bin"},
                               root_.Path(), testing::ProcessUser::Unprivileged);
  }

  std::string Log() const {
    const std::string log = "data/glyphwash/glyphwash.log";
    return root_.Exists(log) ? root_.ReadFile(log) : "";
  }

  static TempFolder* program_;
  TempFolder root_;
};

TempFolder* CommandLineTest::program_ = nullptr;

TEST_F(CommandLineTest, ListsAppliesAndRollsBackAFolderOfAwkwardNames) {
  root_.MakeFolder("work");
  root_.MakeFolder("work/\xC3\x84rger");  // Ärger
  for (const char* name :
       {"Caf\xC3\xA9.txt", "a=\xC3\xA9.txt", "x:\xC3\xA9.txt", "back\\\xC3\xA9.txt",
        "caf\xE9 \xC3\xA9.txt", "tab\t\xC3\xA9.txt", ".hidden \xC3\xA9", "plain.txt"}) {
    root_.WriteFile(std::string("work/") + name, name);
  }
  const auto before = TreeSnapshot(root_.PathOf("work"));
  const std::string rows =
      "\xC3\x84rger\tArger\n"
      "a=\xC3\xA9.txt\ta=e.txt\n"
      "back\\\\\xC3\xA9.txt\tback\\\\e.txt\n"
      "Caf\xC3\xA9.txt\tCafe.txt\n"
      "caf\\xE9 \xC3\xA9.txt\tcaf\\xE9 e.txt\n";
  const std::string rest =
      "tab\\x09\xC3\xA9.txt\ttab\\x09e.txt\n"
      "x:\xC3\xA9.txt\tx:e.txt\n";

  ProcessResult list = Run({"list", "work"});
  EXPECT_EQ(list.exit_status, 0) << list.err;
  EXPECT_EQ(list.out, rows + rest);
  EXPECT_EQ(list.err, "");
  list = Run({"list", "--all", "work"});
  EXPECT_EQ(list.out, rows + "plain.txt\tplain.txt\n" + rest);
  EXPECT_EQ(TreeSnapshot(root_.PathOf("work")), before);

  // Spelled as no tree would spell it; recorded as the tree spells it.
  const ProcessResult apply = Run({"apply", "./work//"});
  EXPECT_EQ(apply.exit_status, 0) << apply.err;
  EXPECT_EQ(apply.out + apply.err, "");
  EXPECT_EQ(ReadWhole(root_.PathOf("work/caf\xE9 e.txt")), "caf\xE9 \xC3\xA9.txt");
  for (const char* name : {"Arger", "Cafe.txt", "a=e.txt", "x:e.txt", "back\\e.txt", "tab\te.txt",
                           ".hidden \xC3\xA9", "plain.txt"}) {
    EXPECT_TRUE(root_.Exists(std::string("work/") + name)) << name;
  }
  EXPECT_EQ(Log(),
            kBom + "[" + root_.PathOf("work") +
                "]\r\nArger=\xC3\x84rger\r\na:e.txt=a:\xC3\xA9.txt\r\n"
                "back\\\\e.txt=back\\\\\xC3\xA9.txt\r\nCafe.txt=Caf\xC3\xA9.txt\r\n"
                "caf\xE9 e.txt=caf\xE9 \xC3\xA9.txt\r\ntab\\x09e.txt=tab\\x09\xC3\xA9.txt\r\n"
                "x\\:e.txt=x\\:\xC3\xA9.txt\r\n\r\n");

  // The name left with a byte that is not UTF-8 now reads as a name of a
  // legacy code page: a second run would rename it, and is refused while
  // the folder's renames are recorded. It changes nothing.
  const ProcessResult again = Run({"apply", "work"});
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_NE(again.err.find("renames are recorded for this folder"), std::string::npos) << again.err;
  const ProcessResult log = Run({"log"});
  EXPECT_EQ(log.exit_status, 0);
  EXPECT_EQ(log.out, root_.PathOf("work") + "\n");

  const ProcessResult rollback = Run({"rollback", root_.PathOf("work") + "/"}, "work/Arger");
  EXPECT_EQ(rollback.exit_status, 0) << rollback.err;
  EXPECT_EQ(rollback.out + rollback.err, "");
  EXPECT_EQ(TreeSnapshot(root_.PathOf("work")), before);
  EXPECT_EQ(Log(), kBom);
  EXPECT_EQ(Run({"log"}).out, "");
}

// A user without root changes the table in the configuration folder: it
// takes the installation's place, and one that cannot be read stops the
// command with its name, rather than washing with another table.
// Without a display the window cannot open: one line says so and what works
// instead, rather than Qt's abort. A mistyped command is not taken for a
// folder the window would then refuse.
TEST_F(CommandLineTest, NoDisplayAndAMistypedCommandAreSaidInOneLine) {
  root_.MakeFolder("work");
  const std::string no_display =
      "glyphwash: cannot open the window: no display (DISPLAY or WAYLAND_DISPLAY); the commands "
      "list, apply, rollback and log work without one\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"work"}, {"./lsit"}, {root_.PathOf("work")}}) {
    const ProcessResult window = Run(args);
    EXPECT_EQ(window.exit_status, 1) << ::testing::PrintToString(args);
    EXPECT_EQ(window.err, no_display) << ::testing::PrintToString(args);
  }
  const ProcessResult typo = Run({"lsit"});
  EXPECT_EQ(typo.exit_status, 2);
  EXPECT_EQ(typo.err.rfind("glyphwash: unknown command \"lsit\" (for a folder of that name, give "
                           "./lsit)\n", 0),
            0u)
      << typo.err;
}

TEST_F(CommandLineTest, TheUsersOwnTableTakesTheInstallationsPlace) {
  root_.MakeFolder("work");
  root_.WriteFile("work/Caf\xC3\xA9.txt", "");
  EXPECT_EQ(Run({"list", "work"}).out, "Caf\xC3\xA9.txt\tCafe.txt\n");

  root_.MakeFolder(".config");
  root_.MakeFolder(".config/glyphwash");
  root_.WriteFile(".config/glyphwash/glyphwash.ini", kBom + "EE=\xC3\xA9\r\n");
  ProcessResult list = Run({"list", "work"});
  EXPECT_EQ(list.exit_status, 0) << list.err;
  EXPECT_EQ(list.out, "Caf\xC3\xA9.txt\tCafEE.txt\n");
  EXPECT_NE(Run({"--help"}).out.find(root_.PathOf(".config/glyphwash/glyphwash.ini")),
            std::string::npos);

  ASSERT_EQ(std::remove(root_.PathOf(".config/glyphwash/glyphwash.ini").c_str()), 0);
  root_.MakeFolder(".config/glyphwash/glyphwash.ini");
  list = Run({"list", "work"});
  EXPECT_EQ(list.exit_status, 1);
  EXPECT_EQ(list.out, "");
  EXPECT_NE(list.err.find(root_.PathOf(".config/glyphwash/glyphwash.ini")), std::string::npos)
      << list.err;
}

// --table washes with another table than the one in use: the ASCII table
// as shipped, the installation's even where the user has one of their own,
// or a file; one that cannot be read stops the command with its path.
TEST_F(CommandLineTest, TableChoosesAnotherTableThanTheOneInUse) {
  root_.MakeFolder("work");
  root_.WriteFile("work/Caf\xC3\xA9.txt", "");
  root_.WriteFile("work/\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt", "");  // Москва
  root_.MakeFolder(".config");
  root_.MakeFolder(".config/glyphwash");
  root_.WriteFile(".config/glyphwash/glyphwash.ini", kBom + "EE=\xC3\xA9\r\n");
  root_.WriteFile("mine.ini", "M=\xD0\x9C\r\n");
  root_.WriteFile("ascii", "Cyr=\xD0\x9C\r\n");
  const std::string moskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt";
  const struct {
    std::vector<std::string> table;
    std::string folder;  // the working folder
    std::string out;
  } cases[] = {
      {{}, "", "Caf\xC3\xA9.txt\tCafEE.txt\n"},
      {{"--table", "default"}, "", "Caf\xC3\xA9.txt\tCafe.txt\n"},
      {{"--table=ascii"}, "", "Caf\xC3\xA9.txt\tCafe.txt\n" + moskva + "\tMoskva.txt\n"},
      {{"--table", "mine.ini"}, "", moskva + "\tM" + moskva.substr(2) + "\n"},
      {{"--table", "../mine.ini"}, "work", moskva + "\tM" + moskva.substr(2) + "\n"},
      {{"--table", root_.PathOf("mine.ini")}, "work", moskva + "\tM" + moskva.substr(2) + "\n"},
      {{"--table=./ascii"}, "", moskva + "\tCyr" + moskva.substr(2) + "\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"list"};
    args.insert(args.end(), c.table.begin(), c.table.end());
    args.push_back(root_.PathOf("work"));
    const ProcessResult list = Run(args, c.folder);
    EXPECT_EQ(list.exit_status, 0) << ::testing::PrintToString(args) << list.err;
    EXPECT_EQ(list.out, c.out) << ::testing::PrintToString(args);
    EXPECT_EQ(list.err, "") << ::testing::PrintToString(args);
  }

  // A table asked for must be read, or nothing is washed.
  root_.MakeFolder("folder.ini");
  for (const char* table : {"gone.ini", "folder.ini"}) {
    const ProcessResult apply = Run({"apply", "--table", table, "work"});
    EXPECT_EQ(apply.exit_status, 1) << table;
    EXPECT_EQ(apply.out, "");
    EXPECT_TRUE(
        apply.err.starts_with("glyphwash: Cannot open file \"" + root_.PathOf(table) + "\". "))
        << apply.err;
  }
  EXPECT_TRUE(root_.Exists("work/Caf\xC3\xA9.txt"));
  EXPECT_EQ(Log(), "");

  const ProcessResult apply = Run({"apply", "--table", "ascii", "work"});
  EXPECT_EQ(apply.exit_status, 0) << apply.err;
  EXPECT_TRUE(root_.Exists("work/Moskva.txt"));
  EXPECT_TRUE(root_.Exists("work/Cafe.txt"));
}

// The ASCII table promises ASCII names: a new name that keeps a character
// it has no ASCII for is marked, and list fails, unless a clash marks the
// row already. Another table makes no such promise; an unchanged copy of
// the ASCII table in use does.
TEST_F(CommandLineTest, ListMarksWhatTheAsciiTableLeavesOutsideAscii) {
  // U+1F600, in no script the table knows.
  const std::string smile = "\xF0\x9F\x98\x80";
  const std::string athina = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1";          // Αθήνα
  const std::string moskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // Москва
  root_.MakeFolder("work");
  for (const std::string& name : std::vector<std::string>{athina + smile + ".txt", moskva + smile,
                                                          "Moskva" + smile, "Rome.txt", smile}) {
    root_.WriteFile("work/" + name, "");
  }
  const std::string marked = athina + smile + ".txt\tAthena" + smile + ".txt\toutside ASCII: \"" +
                             smile + "\"\n" + moskva + smile + "\tMoskva" + smile +
                             "\texists: Moskva" + smile + "\n";
  ProcessResult list = Run({"list", "--table", "ascii", "work"});
  EXPECT_EQ(list.exit_status, 1);
  EXPECT_EQ(list.out, marked);
  EXPECT_EQ(list.err,
            "glyphwash: 1 rename cannot be applied as listed; the reason follows the new name\n"
            "glyphwash: 1 new name keeps a character the ASCII table has no ASCII for; the first "
            "follows the new name\n");

  // The mark alone fails list.
  root_.MakeFolder("only");
  root_.WriteFile("only/" + athina + smile, "");
  list = Run({"list", "--table", "ascii", "only"});
  EXPECT_EQ(list.exit_status, 1) << list.err;
  EXPECT_EQ(list.out, athina + smile + "\tAthena" + smile + "\toutside ASCII: \"" + smile + "\"\n");

  // Also a name the table leaves as it is, when every name is listed.
  list = Run({"list", "--all", "--table", "ascii", "work"});
  EXPECT_EQ(list.exit_status, 1);
  EXPECT_NE(list.out.find("\n" + smile + "\t" + smile + "\toutside ASCII: \"" + smile + "\"\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("\nRome.txt\tRome.txt\n"), std::string::npos) << list.out;

  // The test's table, which knows no Greek or Cyrillic: nothing is marked.
  list = Run({"list", "--all", "work"});
  EXPECT_EQ(list.exit_status, 0);
  EXPECT_EQ(list.out.find("outside ASCII"), std::string::npos) << list.out;

  // The user's own table, an unchanged copy of the ASCII table; an edited
  // one promises nothing.
  root_.MakeFolder(".config");
  root_.MakeFolder(".config/glyphwash");
  const std::string ascii = ReadWhole(GLYPHWASH_ASCII_TABLE);
  root_.WriteFile(".config/glyphwash/glyphwash.ini", ascii);
  list = Run({"list", "work"});
  EXPECT_EQ(list.exit_status, 1);
  EXPECT_EQ(list.out, marked);
  root_.WriteFile(".config/glyphwash/glyphwash.ini", ascii + "\r\n");
  list = Run({"list", "work"});
  EXPECT_EQ(list.exit_status, 1);  // the clash alone
  EXPECT_EQ(list.out.find("outside ASCII"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\tAthena" + smile + ".txt\n"), std::string::npos) << list.out;

  // apply takes such names: they are valid.
  root_.WriteFile(".config/glyphwash/glyphwash.ini", ascii);
  const ProcessResult apply = Run({"apply", "work"});
  EXPECT_TRUE(root_.Exists("work/Athena" + smile + ".txt")) << apply.err;
  EXPECT_TRUE(root_.Exists("work/" + moskva + smile));
}

TEST_F(CommandLineTest, ATreeIsAppliedDeepestFirstAndRolledBackToTheSameBytes) {
  // Accented folder names at every level, a hidden folder and a link to a
  // folder, neither of which is walked into.
  for (const char* folder : {"t", "t/\xC3\x89t\xC3\xA9",
                             "t/\xC3\x89t\xC3\xA9/\xC3\x91"
                             "and\xC3\xBA",
                             "t/\xC3\x89t\xC3\xA9/\xC3\x91"
                             "and\xC3\xBA/\xC3\x9C"
                             "ber",
                             "t/\xC3\x81rbol", "t/.s\xC3\xA1", "t/.s\xC3\xA1/d\xC3\xA9"}) {
    root_.MakeFolder(folder);
    root_.WriteFile(std::string(folder) + "/caf\xC3\xA9.txt", folder);
    root_.WriteFile(std::string(folder) + "/plain.txt", "plain");
  }
  root_.MakeLink("t/l\xC3\xAFnk\xC3\xB6", "\xC3\x89t\xC3\xA9");
  const auto before = TreeSnapshot(root_.PathOf("t"));

  const ProcessResult apply = Run({"apply", "-r", "t"});
  EXPECT_EQ(apply.exit_status, 0) << apply.err;
  EXPECT_EQ(apply.out + apply.err, "");
  for (const char* file :
       {"t/cafe.txt", "t/Ete/cafe.txt", "t/Ete/Nandu/cafe.txt", "t/Ete/Nandu/Uber/cafe.txt",
        "t/Arbol/cafe.txt", "t/.s\xC3\xA1/caf\xC3\xA9.txt",
        "t/.s\xC3\xA1/d\xC3\xA9/caf\xC3\xA9.txt"}) {
    EXPECT_TRUE(root_.Exists(file)) << file;
  }
  // The link was renamed as an entry of t, and what it points to was not
  // renamed a second time through it.
  EXPECT_EQ(std::filesystem::read_symlink(root_.PathOf("t/l\xC3\xAFnko")).native(),
            "\xC3\x89t\xC3\xA9");
  // One record per folder, each under the name the folder had when it was
  // applied: its parents were renamed after it.
  const std::string log = Log();
  for (const std::string folder : {"t", "t/\xC3\x81rbol", "t/\xC3\x89t\xC3\xA9",
                                   "t/\xC3\x89t\xC3\xA9/\xC3\x91"
                                   "and\xC3\xBA",
                                   "t/\xC3\x89t\xC3\xA9/\xC3\x91"
                                   "and\xC3\xBA/\xC3\x9C"
                                   "ber"}) {
    EXPECT_NE(log.find("[" + root_.PathOf(folder) + "]\r\n"), std::string::npos) << folder;
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), '['), 5);
  const std::string folders = Run({"log"}).out;
  EXPECT_EQ(std::count(folders.begin(), folders.end(), '\n'), 5);

  const ProcessResult rollback = Run({"rollback", "-r", "t"});
  EXPECT_EQ(rollback.exit_status, 0) << rollback.err;
  EXPECT_EQ(rollback.out + rollback.err, "");
  EXPECT_EQ(TreeSnapshot(root_.PathOf("t")), before);
  EXPECT_EQ(Log(), kBom);
}

// Two FOLDERs that are one folder, the second reached through a link: what
// the first renamed is not renamed again through the second, and nothing
// complains about the names that moved meanwhile.
TEST_F(CommandLineTest, TwoFoldersThatAreOneFolderAreAppliedOnce) {
  for (const char* folder : {"real", "real/\xC3\x89t\xC3\xA9", "real/\xC3\x89t\xC3\xA9/\xC3\x91"}) {
    root_.MakeFolder(folder);
    root_.WriteFile(std::string(folder) + "/caf\xC3\xA9.txt", folder);
  }
  root_.MakeLink("linked", "real");
  const auto before = TreeSnapshot(root_.PathOf("real"));
  for (const std::vector<std::string>& folders :
       {std::vector<std::string>{"real", "linked"}, std::vector<std::string>{"linked", "real"}}) {
    std::vector<std::string> args = {"apply", "-r"};
    args.insert(args.end(), folders.begin(), folders.end());
    const ProcessResult apply = Run(args);
    EXPECT_EQ(apply.exit_status, 0) << apply.err;
    EXPECT_EQ(apply.out + apply.err, "");
    for (const char* file : {"real/cafe.txt", "real/Ete/cafe.txt", "real/Ete/N/cafe.txt"}) {
      EXPECT_TRUE(root_.Exists(file)) << file;
    }
    const std::string recorded = Run({"log"}).out;
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), 3) << recorded;
    const std::vector<std::string> back = {"rollback", "-r", folders[0]};
    EXPECT_EQ(Run(back).exit_status, 0);
    EXPECT_EQ(TreeSnapshot(root_.PathOf("real")), before);
    EXPECT_EQ(Log(), kBom);
  }
}

TEST_F(CommandLineTest, AFailedFolderIsReportedAndTheWalkGoesOn) {
  for (const char* folder : {"t", "t/a", "t/b", "t/c"}) root_.MakeFolder(folder);
  for (const char* file : {"t/\xC3\xA9.txt", "t/a/\xC3\xA9.txt", "t/b/\xC3\xA9.txt", "t/b/e.txt",
                           "t/b/\xC3\xB6.txt", "t/c/\xC3\xA9.txt"}) {
    root_.WriteFile(file, file);
  }
  const ProcessResult apply = Run({"apply", "-r", "t"});
  EXPECT_EQ(apply.exit_status, 1);
  EXPECT_EQ(apply.out, "");
  EXPECT_EQ(apply.err, "glyphwash: " + root_.PathOf("t/b") +
                           ": cannot rename '\xC3\xA9.txt' to 'e.txt': File exists\n"
                           "glyphwash: 1 of 4 folders failed; 2 entries were not renamed\n");
  for (const char* file :
       {"t/e.txt", "t/a/e.txt", "t/c/e.txt", "t/b/\xC3\xA9.txt", "t/b/\xC3\xB6.txt"}) {
    EXPECT_TRUE(root_.Exists(file)) << file;
  }
  // The folder that still has names to change keeps its record: a second
  // batch there is refused until the first is rolled back.
  root_.WriteFile("t/a/\xC3\xBC.txt", "");
  const ProcessResult again = Run({"apply", "-r", "t"});
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_NE(again.err.find("glyphwash: " + root_.PathOf("t/a") +
                           ": renames are recorded for this folder; roll them back first "
                           "(glyphwash rollback), or delete the record in the log dialog\n"),
            std::string::npos)
      << again.err;
  EXPECT_TRUE(root_.Exists("t/a/\xC3\xBC.txt"));

  const ProcessResult rollback = Run({"rollback", "-r", "t"});
  EXPECT_EQ(rollback.exit_status, 0) << rollback.err;
  for (const char* file : {"t/\xC3\xA9.txt", "t/a/\xC3\xA9.txt", "t/c/\xC3\xA9.txt", "t/b/e.txt"}) {
    EXPECT_TRUE(root_.Exists(file)) << file;
  }
  EXPECT_EQ(Log(), kBom);
}

// A folder the user cannot read is reported and the walk goes on. Root
// reads anything, so the program then runs as nobody.
TEST_F(CommandLineTest, AnUnreadableFolderIsReportedAndTheWalkGoesOn) {
  for (const char* folder : {"t", "t/a", "t/locked", "t/c"}) {
    root_.MakeFolder(folder);
    root_.WriteFile(std::string(folder) + "/\xC3\xA9.txt", "");
  }
  for (const char* folder : {"", "data", "t", "t/a", "t/locked", "t/c"}) {
    ASSERT_EQ(chmod((root_.Path() + "/" + folder).c_str(), 0777), 0);
  }
  ASSERT_EQ(chmod(root_.PathOf("t/locked").c_str(), 0), 0);
  const ProcessResult apply = RunUnprivileged({"apply", "-r", "t"});
  EXPECT_EQ(apply.exit_status, 1);
  EXPECT_EQ(apply.err, "glyphwash: " + root_.PathOf("t/locked") +
                           ": cannot open the folder: Permission denied\n"
                           "glyphwash: 1 of 4 folders failed; 0 entries were not renamed\n");
  for (const char* file : {"t/e.txt", "t/a/e.txt", "t/c/e.txt"}) {
    EXPECT_TRUE(root_.Exists(file)) << file;
  }
}

// What the shell shows of a failure: a line for each problem that names the
// folder, the file and the reason, then the summary, so that grep finds it.
struct ProblemCase {
  const char* label;
  // Makes the entries (in "work", or the folder the case needs) and the
  // log, in `root` (log lines in the form the log writes them).
  std::function<void(const TempFolder& root)> setup;
  std::vector<std::string> args;
  std::string err;  // "ROOT" stands for the root's path
};

void PrintTo(const ProblemCase& c, std::ostream* out) { *out << c.label; }

void WriteRecord(const TempFolder& root, const std::string& folder, const std::string& lines) {
  root.MakeFolder("data/glyphwash");
  root.WriteFile("data/glyphwash/glyphwash.log",
                 kBom + "[" + root.PathOf(folder) + "]\r\n" + lines + "\r\n");
}

std::string WithRoot(std::string text, const std::string& root) {
  for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at)) {
    text.replace(at, 4, root);
    at += root.size();
  }
  return text;
}

class ProblemLineTest : public CommandLineTest,
                        public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(ProblemLineTest, EachProblemIsOneLineNamingFolderFileAndReason) {
  const ProblemCase& c = GetParam();
  c.setup(root_);
  const ProcessResult result = Run(c.args);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, WithRoot(c.err, root_.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProblemLineTest,
    ::testing::Values(
        // Names escaped as `list` prints them: the tab as \x09.
        ProblemCase{"Clash",
                    [](const TempFolder& root) {
                      root.MakeFolder("work");
                      root.WriteFile("work/tab\t\xC3\xA9.txt", "");
                      root.WriteFile("work/tab\te.txt", "");
                    },
                    {"apply", "work"},
                    "glyphwash: ROOT/work: cannot rename 'tab\\x09\xC3\xA9.txt' to "
                    "'tab\\x09e.txt': File exists\n"
                    "glyphwash: 1 of 1 folder failed; 1 entry was not renamed\n"},
        ProblemCase{"VanishedFolder",
                    [](const TempFolder& root) {
                      root.MakeFolder("work");
                      root.WriteFile("work/\xC3\xA9.txt", "");
                    },
                    {"apply", "gone", "work"},
                    "glyphwash: ROOT/gone: cannot open the folder: No such file or directory\n"
                    "glyphwash: 1 of 2 folders failed; 0 entries were not renamed\n"},
        ProblemCase{
            "VanishedRecordedFolder",
            [](const TempFolder& root) { WriteRecord(root, "gone", "e.txt=\xC3\xA9.txt\r\n"); },
            {"rollback", "gone"},
            "glyphwash: ROOT/gone: cannot open the folder: No such file or directory\n"
            "glyphwash: 1 of 1 folder failed; 0 entries were not restored\n"},
        // Each entry that stays, in the record's order, with its own reason.
        ProblemCase{"NotRestored",
                    [](const TempFolder& root) {
                      root.MakeFolder("work");
                      root.WriteFile("work/e.txt", "renamed");
                      root.WriteFile("work/\xC3\xA9.txt", "came back meanwhile");
                      WriteRecord(root, "work",
                                  "a.txt=\xC3\xA0.txt\r\nhand-written\r\ne.txt=\xC3\xA9.txt\r\n");
                    },
                    {"rollback", "work"},
                    "glyphwash: ROOT/work: cannot rename 'a.txt' back to '\xC3\xA0.txt': "
                    "No such file or directory\n"
                    "glyphwash: ROOT/work: cannot restore the record line 'hand-written': "
                    "Not a rename entry\n"
                    "glyphwash: ROOT/work: cannot rename 'e.txt' back to '\xC3\xA9.txt': "
                    "File exists\n"
                    "glyphwash: 1 of 1 folder failed; 3 entries were not restored\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Another program holds the log: the command waits a moment, says so on one
// line and renames nothing.
TEST_F(CommandLineTest, ALogInUseIsOneLineAndNothingIsRenamed) {
  root_.MakeFolder("work");
  root_.WriteFile("work/\xC3\xA9.txt", "");
  root_.MakeFolder("data/glyphwash");
  const std::string lock = root_.PathOf("data/glyphwash/glyphwash.log.lock");
  const int held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const ProcessResult apply = Run({"apply", "work"});
  close(held);
  EXPECT_EQ(apply.exit_status, 1);
  EXPECT_EQ(apply.err, "glyphwash: " + root_.PathOf("work") + ": the rename log '" +
                           root_.PathOf("data/glyphwash/glyphwash.log") +
                           "' is in use by another Glyphwash window or command; try again when "
                           "it has finished\n"
                           "glyphwash: 1 of 1 folder failed; 1 entry was not renamed\n");
  EXPECT_TRUE(root_.Exists("work/\xC3\xA9.txt"));
}

// A folder the user may read but not change: the rename fails with the
// system's reason, and nothing stays recorded.
TEST_F(CommandLineTest, AReadOnlyFolderIsOneLineAndNothingStaysRecorded) {
  root_.MakeFolder("work");
  root_.WriteFile("work/\xC3\xA9.txt", "");
  for (const char* folder : {"", "data"}) {
    ASSERT_EQ(chmod((root_.Path() + "/" + folder).c_str(), 0777), 0);
  }
  ASSERT_EQ(chmod(root_.PathOf("work").c_str(), 0555), 0);
  const ProcessResult apply = RunUnprivileged({"apply", "work"});
  ASSERT_EQ(chmod(root_.PathOf("work").c_str(), 0755), 0);
  EXPECT_EQ(apply.exit_status, 1);
  EXPECT_EQ(apply.err, "glyphwash: " + root_.PathOf("work") +
                           ": cannot rename '\xC3\xA9.txt' to 'e.txt': Permission denied\n"
                           "glyphwash: 1 of 1 folder failed; 1 entry was not renamed\n");
  EXPECT_TRUE(root_.Exists("work/\xC3\xA9.txt"));
  EXPECT_EQ(Log(), kBom);
}

struct ExitCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  const char* out;  // a part of stdout
  const char* err;  // a part of stderr
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.label; }

class ExitStatusTest : public CommandLineTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitStatusTest, SaysWhatHappenedInItsStatus) {
  root_.MakeFolder("work");
  root_.WriteFile("work/\xC3\xA9.txt", "");
  const ExitCase& c = GetParam();
  const ProcessResult result = Run(c.args);
  EXPECT_EQ(result.exit_status, c.status) << result.err;
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  EXPECT_TRUE(root_.Exists("work/\xC3\xA9.txt"));  // none of them renames
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatusTest,
    ::testing::Values(
        ExitCase{"List", {"list", "work"}, 0, "\xC3\xA9.txt\te.txt\n", ""},
        ExitCase{"Help", {"--help"}, 0, "\\x", ""},
        ExitCase{"HelpOfACommand", {"apply", "--help"}, 0, "rollback [-r] FOLDER", ""},
        ExitCase{"Version", {"--version"}, 0, "glyphwash ", ""},
        ExitCase{"RollbackOfNothing",
                 {"rollback", "work"},
                 0,
                 "",
                 "work: no renames are recorded for this folder\n"},
        ExitCase{"MissingFolder",
                 {"list", "work", "gone"},
                 1,
                 "\xC3\xA9.txt\te.txt\n",
                 "gone: cannot open the folder: No such file or directory\n"
                 "glyphwash: 1 of 2 folders could not"},
        ExitCase{"AFileIsNoFolder", {"apply", "work/\xC3\xA9.txt"}, 1, "", "Not a directory"},
        ExitCase{"UnknownCommand", {"rename", "work"}, 2, "", "Try 'glyphwash --help'"},
        ExitCase{"NoFolder", {"apply"}, 2, "", "\"apply\" needs at least one FOLDER"},
        ExitCase{"AllIsForList", {"apply", "--all", "work"}, 2, "", "no option \"--all\""},
        ExitCase{"UnknownOption", {"list", "-x", "work"}, 2, "", "no option \"-x\""},
        ExitCase{"LogTakesNoFolder", {"log", "work"}, 2, "", "\"log\" takes no FOLDER"},
        ExitCase{"MoveTakesTwoFolders", {"log", "--move", "work"}, 2, "", "OLD and NEW"},
        ExitCase{"EmptyFolder", {"apply", ""}, 2, "", "cannot be empty"},
        ExitCase{"CodePageByIcuName",
                 {"list", "--from-encoding", "ibm-850", "work"},
                 0,
                 "\xC3\xA9.txt\te.txt\n",
                 ""},
        ExitCase{"UnknownCodePage",
                 {"apply", "--from-encoding", "CP9999", "work"},
                 2,
                 "",
                 "unknown code page \"CP9999\" for --from-encoding; give auto or one of CP1252, "
                 "CP850, CP437, CP1250, ISO-8859-2, CP852, CP1251, KOI8-R, KOI8-U, CP866, "
                 "ISO-8859-7, CP1253, CP1254, CP1257, CP1255, CP1256, CP874\n"},
        ExitCase{"EmptyCodePage", {"list", "--from-encoding=", "work"}, 2, "", "code page \"\""},
        ExitCase{"CodePageMissing",
                 {"list", "work", "--from-encoding"},
                 2,
                 "",
                 "\"--from-encoding\" needs a code page: auto, or one of CP1252"},
        ExitCase{"CodePageIsNotForRollback",
                 {"rollback", "--from-encoding=CP1252", "work"},
                 2,
                 "",
                 "\"rollback\" takes no option \"--from-encoding\""},
        ExitCase{"CodePageIsNotForLog", {"log", "--from-encoding", "CP1252"}, 2, "", "no option"},
        ExitCase{"TableMissing",
                 {"apply", "work", "--table"},
                 2,
                 "",
                 "\"--table\" needs a table: default, ascii or a FILE"},
        ExitCase{"EmptyTable", {"list", "--table=", "work"}, 2, "", "a table FILE cannot be empty"},
        ExitCase{"TableIsNotForRollback",
                 {"rollback", "--table", "ascii", "work"},
                 2,
                 "",
                 "\"rollback\" takes no option \"--table\""},
        ExitCase{"TableIsNotForLog", {"log", "--table=default"}, 2, "", "no option \"--table\""},
        ExitCase{"TableFileMissing",
                 {"apply", "--table", "gone.ini", "work"},
                 1,
                 "",
                 "glyphwash: Cannot open file \""},
        ExitCase{
            "HelpNamesTheAsciiTable", {"--help"}, 0, "glyphwash-ascii.ini (--table ascii)", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Names that are not UTF-8, as old archives leave them: each folder is read
// with the page its names read best with, or every folder with the page
// asked for. stderr says which, once per folder; stdout keeps its lines.
TEST_F(CommandLineTest, FromEncodingReadsEachFolderOrEveryFolderWithOnePage) {
  root_.MakeFolder("t");
  root_.MakeFolder("t/ru");
  root_.WriteFile("t/caf\xE9.txt", "western");                       // café in CP1252
  root_.WriteFile("t/ru/\xCC\xEE\xF1\xEA\xE2\xE0.txt", "cyrillic");  // Москва in CP1251
  root_.WriteFile("t/ru/plain.txt", "");
  const std::string t = root_.PathOf("t");
  const std::string ru = root_.PathOf("t/ru");
  const auto said = [](const std::string& folder, const std::string& page) {
    return "glyphwash: " + folder + ": names that are not UTF-8 read as " + page + " (1 name)\n";
  };
  struct Case {
    std::vector<std::string> options;
    std::string western;  // the new names, as list prints them
    std::string cyrillic;
    std::string t_page;  // as stderr names them
    std::string ru_page;
  };
  const std::string moskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt";
  for (const Case& c : {
           Case{{}, "cafe.txt", moskva, "CP1252", "CP1251"},
           Case{{"--from-encoding", "AUTO"}, "cafe.txt", moskva, "CP1252", "CP1251"},
           Case{{"--from-encoding", "koi8-r"},
                "caf\xD0\x98.txt",
                "\xD0\xBB\xD0\x9D\xD0\xAF\xD0\x99\xD0\x91\xD0\xAE.txt",
                "KOI8-R",
                "KOI8-R"},
           Case{{"--from-encoding=windows-1251"}, "caf\xD0\xB9.txt", moskva, "CP1251", "CP1251"},
       }) {
    SCOPED_TRACE(c.options.empty() ? "no option" : c.options.back());
    std::vector<std::string> list = {"list", "-r"};
    list.insert(list.end(), c.options.begin(), c.options.end());
    list.push_back("t");
    const ProcessResult listed = Run(list);
    EXPECT_EQ(listed.exit_status, 0) << listed.err;
    EXPECT_EQ(listed.out, t + ":\ncaf\\xE9.txt\t" + c.western + "\n" + ru +
                              ":\n\\xCC\\xEE\\xF1\\xEA\\xE2\\xE0.txt\t" + c.cyrillic + "\n");
    EXPECT_EQ(listed.err, said(t, c.t_page) + said(ru, c.ru_page));
    // One folder alone is read as it is in the tree.
    list.erase(list.begin() + 1);
    list.back() = "t/ru";
    EXPECT_EQ(Run(list).err, said(ru, c.ru_page));
  }

  const auto before = TreeSnapshot(t);
  const ProcessResult apply = Run({"apply", "-r", "--from-encoding", "CP1251", "t"});
  EXPECT_EQ(apply.exit_status, 0) << apply.err;
  EXPECT_EQ(apply.out, "");
  // Deepest first, each before its renames.
  EXPECT_EQ(apply.err, said(ru, "CP1251") + said(t, "CP1251"));
  EXPECT_EQ(root_.ReadFile("t/caf\xD0\xB9.txt"), "western");
  EXPECT_EQ(root_.ReadFile("t/ru/" + moskva), "cyrillic");
  const std::string log = Log();
  EXPECT_NE(log.find("[" + ru + "]\r\n" + moskva + "=\xCC\xEE\xF1\xEA\xE2\xE0.txt\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[" + t + "]\r\ncaf\xD0\xB9.txt=caf\xE9.txt\r\n"), std::string::npos) << log;
  // The names are UTF-8 now: nothing is left to read or to say.
  const ProcessResult again = Run({"apply", "-r", "t"});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(again.out + again.err, "");

  const ProcessResult rollback = Run({"rollback", "-r", "t"});
  EXPECT_EQ(rollback.exit_status, 0) << rollback.err;
  EXPECT_EQ(rollback.out + rollback.err, "");
  EXPECT_EQ(TreeSnapshot(t), before);
  EXPECT_EQ(Log(), kBom);
}

// A page asked for that cannot read a name (ISO-8859-7 gives FF no
// character) leaves that name's bytes alone, and says how many were left.
TEST_F(CommandLineTest, ANameThePageCannotReadKeepsItsBytes) {
  root_.MakeFolder("some");
  root_.WriteFile("some/caf\xE9.txt", "");
  root_.WriteFile("some/x\xFF.txt", "");
  root_.MakeFolder("none");
  root_.WriteFile("none/x\xFF.txt", "");
  const ProcessResult some = Run({"apply", "--from-encoding", "ISO-8859-7", "some"});
  EXPECT_EQ(some.exit_status, 0) << some.err;
  EXPECT_EQ(some.err, "glyphwash: " + root_.PathOf("some") +
                          ": names that are not UTF-8 read as ISO-8859-7 (1 name); 1 name it "
                          "cannot read keeps its bytes\n");
  EXPECT_TRUE(root_.Exists("some/caf\xCE\xB9.txt"));  // cafι
  EXPECT_TRUE(root_.Exists("some/x\xFF.txt"));
  const ProcessResult none = Run({"list", "--all", "--from-encoding", "ISO-8859-7", "none"});
  EXPECT_EQ(none.exit_status, 0) << none.err;
  EXPECT_EQ(none.out, "x\\xFF.txt\tx\\xFF.txt\n");
  EXPECT_EQ(none.err, "glyphwash: " + root_.PathOf("none") +
                          ": names that are not UTF-8 cannot be read as ISO-8859-7: 1 name keeps "
                          "its bytes\n");
}

// "\x9Cwiat" reads as well in CP1252 ("œwiat") as in CP1250 ("świat"); in a C
// locale the more common Western page wins, in a Polish one the Central
// European page, from whichever variable names the locale.
TEST_F(CommandLineTest, TheLocalesLanguageIsAskedFirst) {
  root_.MakeFolder("pl");
  root_.WriteFile("pl/\x9Cwiat.txt", "");
  for (const std::string locale : {"LC_ALL=pl_PL.UTF-8", "LC_CTYPE=pl_PL.UTF-8", "LANG=pl_PL"}) {
    const ProcessResult list = Run({"list", "pl"}, "", locale);
    EXPECT_EQ(list.exit_status, 0) << list.err;
    EXPECT_EQ(list.out, "\\x9Cwiat.txt\t\xC5\x9Bwiat.txt\n") << locale;
    EXPECT_NE(list.err.find("read as CP1250"), std::string::npos) << locale << ": " << list.err;
  }
}

// What apply would stumble on is marked with its reason, and list then fails,
// so that "list && apply" renames only a clean batch.
TEST_F(CommandLineTest, ListMarksWhatApplyWouldRefuseAndFails) {
  root_.MakeFolder("work");
  for (const char* name : {"\xC3\xA9.txt", "e.txt", "\xC3\xBA.txt", "\xC3\xBC.txt", "ok\xC3\xA1"}) {
    root_.WriteFile(std::string("work/") + name, name);
  }
  const ProcessResult list = Run({"list", "work"});
  EXPECT_EQ(list.exit_status, 1) << list.err;
  EXPECT_EQ(list.out,
            "ok\xC3\xA1\toka\n"
            "\xC3\xA9.txt\te.txt\texists: e.txt\n"
            "\xC3\xBA.txt\tu.txt\n"
            "\xC3\xBC.txt\tu.txt\talso the new name of: \xC3\xBA.txt\n");
  EXPECT_EQ(list.err,
            "glyphwash: 2 renames cannot be applied as listed; the reason follows the "
            "new name\n");

  root_.MakeFolder("clean");
  root_.WriteFile("clean/\xC3\xA9.txt", "");
  const ProcessResult clean = Run({"list", "clean"});
  EXPECT_EQ(clean.exit_status, 0) << clean.err;
  EXPECT_EQ(clean.out, "\xC3\xA9.txt\te.txt\n");
}

// A stick applied at one mount point and mounted again at another: rollback
// names the record that may be its own and the command that moves it.
TEST_F(CommandLineTest, ARecordFollowsItsStickMountedElsewhere) {
  root_.MakeFolder("STICK");
  root_.MakeFolder("STICK/Album");
  root_.WriteFile("STICK/Album/\xC3\xA9.txt", "1");
  ASSERT_EQ(Run({"apply", "-r", "STICK"}).exit_status, 0);
  ASSERT_EQ(rename(root_.PathOf("STICK").c_str(), root_.PathOf("STICK1").c_str()), 0);

  const ProcessResult hint = Run({"rollback", "-r", "STICK1"});
  EXPECT_EQ(hint.exit_status, 0) << hint.err;
  const std::string old_path = root_.PathOf("STICK/Album");
  const std::string new_path = root_.PathOf("STICK1/Album");
  EXPECT_NE(hint.err.find("glyphwash log --move '" + old_path + "' '" + new_path + "'\n"),
            std::string::npos)
      << hint.err;
  EXPECT_NE(hint.err.find(": no renames are recorded for this folder or any folder below it\n"),
            std::string::npos);
  EXPECT_TRUE(root_.Exists("STICK1/Album/e.txt"));

  const ProcessResult refused = Run({"log", "--move", "STICK/Album", "STICK1"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.err.find("None of the names recorded for"), std::string::npos) << refused.err;
  const ProcessResult moved = Run({"log", "--move", "STICK/Album", "STICK1/Album"});
  EXPECT_EQ(moved.exit_status, 0) << moved.err;
  EXPECT_EQ(Run({"log"}).out, new_path + "\n");
  EXPECT_EQ(Run({"rollback", "-r", "STICK1"}).exit_status, 0);
  EXPECT_EQ(root_.ReadFile("STICK1/Album/\xC3\xA9.txt"), "1");
  EXPECT_EQ(Log(), kBom);
}

TEST_F(CommandLineTest, RunsWithoutAnyDisplay) {
  // Run() passes neither DISPLAY nor QT_QPA_PLATFORM; the window could not
  // even start so, and a command must not try.
  root_.MakeFolder("work");
  root_.WriteFile("work/\xC3\xB1.txt", "");
  const ProcessResult list = Run({"list", "work"});
  EXPECT_EQ(list.exit_status, 0) << list.err;
  EXPECT_EQ(list.out, "\xC3\xB1.txt\tn.txt\n");
  EXPECT_EQ(list.err, "");
}

// A command never loads the window's libraries: starting them would cost it
// more than its work on a tree of many folders.
TEST_F(CommandLineTest, ACommandLoadsNoQt) {
  root_.MakeFolder("work");
  root_.WriteFile("work/\xC3\xB1.txt", "");
  const ProcessResult apply = testing::RunProcess(
      {program_->PathOf("bin/glyphwash"), "apply", "-r", "work"},
      {"LOCALAPPDATA=" + root_.PathOf("data"), "PATH=/usr/bin:/bin", "LD_DEBUG=files"},
      root_.Path());
  EXPECT_EQ(apply.exit_status, 0) << apply.err;
  EXPECT_NE(apply.err.find("calling init"), std::string::npos) << "LD_DEBUG said nothing";
  EXPECT_EQ(apply.err.find("libQt6"), std::string::npos) << apply.err;
  EXPECT_EQ(apply.err.find("glyphwash-window"), std::string::npos) << apply.err;
}

// The window is a module beside the program; a program without it says so.
TEST_F(CommandLineTest, AWindowThatCannotBeLoadedIsOneLine) {
  TempFolder alone;
  alone.MakeFolder("bin");
  std::filesystem::copy_file(GLYPHWASH_BINARY, alone.PathOf("bin/glyphwash"));
  root_.MakeFolder("work");
  const ProcessResult window = testing::RunProcess(
      {alone.PathOf("bin/glyphwash"), "work"},
      {"LOCALAPPDATA=" + root_.PathOf("data"), "PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=offscreen"},
      root_.Path());
  EXPECT_EQ(window.exit_status, 1);
  EXPECT_TRUE(window.err.starts_with("glyphwash: cannot start the window: ")) << window.err;
  EXPECT_NE(window.err.find("glyphwash-window.so"), std::string::npos) << window.err;
  EXPECT_EQ(std::count(window.err.begin(), window.err.end(), '\n'), 1) << window.err;
}

TEST_F(CommandLineTest, OutputThatCannotBeWrittenIsAFailure) {
  root_.MakeFolder("work");
  root_.WriteFile("work/\xC3\xB1.txt", "");
  const ProcessResult list = testing::RunProcess(
      {"/bin/sh", "-c", program_->PathOf("bin/glyphwash") + " list work >/dev/full"},
      {"LOCALAPPDATA=" + root_.PathOf("data"), "PATH=/usr/bin:/bin"}, root_.Path());
  EXPECT_EQ(list.exit_status, 1);
  EXPECT_EQ(list.err, "glyphwash: cannot write the output: No space left on device\n");
}

TEST_F(CommandLineTest, AFolderReachedThroughALinkKeepsTheNameTheShellGaveIt) {
  root_.MakeFolder("real");
  root_.WriteFile("real/\xC3\xA9.txt", "");
  root_.MakeLink("linked", "real");
  EXPECT_EQ(Run({"apply", "."}, "linked").exit_status, 0);
  EXPECT_EQ(Log(), kBom + "[" + root_.PathOf("linked") + "]\r\ne.txt=\xC3\xA9.txt\r\n\r\n");
}

}  // namespace
}  // namespace glyphwash
