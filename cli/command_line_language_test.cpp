// The command line in the user's language: the built program, with the
// catalogues the build compiled beside it, run in German. Its English in the
// C locale is what every other command-line test checks.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::ProcessResult;
using testing::TempFolder;

constexpr char kGerman[] = "de_DE.UTF-8";

class CommandLineLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gettext picks a language only for a locale the system has.
    if (std::setlocale(LC_MESSAGES, kGerman) == nullptr) {
      GTEST_SKIP() << "the locale " << kGerman << " is missing (Debian: locales-all)";
    }
    std::setlocale(LC_MESSAGES, "C");
    root_.MakeFolder("data");
    root_.MakeFolder("work");
  }

  // The built program itself, whose catalogues are in the build's
  // share/locale, in German; its table is the build's default one.
  ProcessResult Run(std::vector<std::string> args, const std::string& locale = "LANG=de_DE.UTF-8") {
    args.insert(args.begin(), GLYPHWASH_BINARY);
    return testing::RunProcess(args,
                               {"HOME=" + root_.Path(), "LOCALAPPDATA=" + root_.PathOf("data"),
                                "PATH=/usr/bin:/bin", locale, "PWD=" + root_.Path()},
                               root_.Path());
  }

  TempFolder root_;
};

TEST_F(CommandLineLanguageTest, HelpAndUsageErrorsAreGerman) {
  const ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  for (const char* german :
       {"Aufruf: glyphwash list", "\nBefehle:\n", "\nOptionen:\n", "\nAusgabe:\n",
        "\nR\xC3\xBC"
        "ckgabewert:\n",
        "\nDateien:\n", "  Umbenennungsprotokoll   "}) {
    EXPECT_NE(help.out.find(german), std::string::npos) << german;
  }
  for (const char* english : {"Usage:", "Commands:", "Options:", "Exit status:", "rename log"}) {
    EXPECT_EQ(help.out.find(english), std::string::npos) << english;
  }

  const ProcessResult wrong = Run({"list", "--bogus", "work"});
  EXPECT_EQ(wrong.exit_status, 2);
  EXPECT_EQ(wrong.out, "");
  // „list“ kennt keine Option „--bogus“, then the synopsis and the advice.
  EXPECT_EQ(wrong.err.substr(0, wrong.err.find('\n')),
            "glyphwash: \xE2\x80\x9Elist\xE2\x80\x9C kennt keine Option "
            "\xE2\x80\x9E--bogus\xE2\x80\x9C");
  EXPECT_NE(wrong.err.find("\nAufruf: glyphwash list"), std::string::npos);
  EXPECT_NE(wrong.err.find("\xE2\x80\x9Eglyphwash --help\xE2\x80\x9C gibt weitere"),
            std::string::npos);
}

// The count line of list, for one marked rename and for several: German has
// two forms, which the catalogue's Plural-Forms choose.
TEST_F(CommandLineLanguageTest, CountLinesTakeTheirPluralForm) {
  root_.MakeFolder("one");
  root_.WriteFile("one/caf\xC3\xA9.txt", "");
  root_.WriteFile("one/cafe.txt", "");
  const ProcessResult one = Run({"list", "one"});
  EXPECT_EQ(one.exit_status, 1);
  EXPECT_EQ(one.out, "caf\xC3\xA9.txt\tcafe.txt\texistiert: cafe.txt\n");
  EXPECT_EQ(one.err,
            "glyphwash: 1 Umbenennung kann nicht wie aufgelistet angewendet werden; der Grund "
            "folgt dem neuen Namen\n");

  root_.MakeFolder("three");
  for (const char* name : {"caf\xC3\xA9.txt", "cafe.txt", "th\xC3\xA9.txt", "the.txt",
                           "d\xC3\xA9j\xC3\xA0.txt", "deja.txt"}) {
    root_.WriteFile(std::string("three/") + name, "");
  }
  const ProcessResult three = Run({"list", "three"});
  EXPECT_EQ(three.exit_status, 1);
  EXPECT_EQ(three.err,
            "glyphwash: 3 Umbenennungen k\xC3\xB6nnen nicht wie aufgelistet angewendet werden; "
            "der Grund folgt dem neuen Namen\n");
}

// A failure line quotes the system's reason in German too, in UTF-8 though
// the command sets no LC_CTYPE, and the summary counts in the plural forms.
TEST_F(CommandLineLanguageTest, FailureLinesAndTheSummaryAreGerman) {
  const std::string missing = root_.PathOf("missing");
  const ProcessResult one = Run({"rollback", missing});
  EXPECT_EQ(one.exit_status, 1);
  EXPECT_EQ(one.err, "glyphwash: " + missing +
                         ": der Ordner kann nicht ge\xC3\xB6"
                         "ffnet werden: Datei oder Verzeichnis "
                         "nicht gefunden\n"
                         "glyphwash: 1 von 1 Ordner ist fehlgeschlagen; 0 Eintr\xC3\xA4ge wurden "
                         "nicht wiederhergestellt\n");

  const ProcessResult two = Run({"rollback", missing, root_.PathOf("work")});
  EXPECT_EQ(two.exit_status, 1);
  EXPECT_NE(two.err.find("glyphwash: " + root_.PathOf("work") +
                         ": f\xC3\xBCr diesen Ordner sind keine Umbenennungen protokolliert\n"),
            std::string::npos);
  EXPECT_NE(two.err.find("glyphwash: 1 von 2 Ordnern sind fehlgeschlagen; 0 Eintr\xC3\xA4ge "
                         "wurden nicht wiederhergestellt\n"),
            std::string::npos);
}

// The language changes the words only: LC_ALL=C keeps the English, and a
// German LC_ALL leaves the names' bytes and the fields of list as they are.
TEST_F(CommandLineLanguageTest, TheLocaleChangesOnlyTheWords) {
  root_.WriteFile("work/\xC3\xA9t\xC3\xA9 1,5.txt", "");
  const ProcessResult english = Run({"list", "work"}, "LC_ALL=C");
  const ProcessResult german = Run({"list", "work"}, "LC_ALL=de_DE.UTF-8");
  EXPECT_EQ(english.exit_status, 0);
  EXPECT_EQ(german.exit_status, 0);
  EXPECT_EQ(english.out, "\xC3\xA9t\xC3\xA9 1,5.txt\tete 1,5.txt\n");
  EXPECT_EQ(german.out, english.out);
  const ProcessResult english_error = Run({"list"}, "LC_ALL=C");
  EXPECT_EQ(english_error.err.substr(0, english_error.err.find('\n')),
            "glyphwash: \"list\" needs at least one FOLDER");
}

}  // namespace
}  // namespace glyphwash
