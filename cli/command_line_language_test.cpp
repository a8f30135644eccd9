// The command line in the user's language: the built program, with the
// catalogues the build compiled beside it, run in German. Its English in the
// C locale is what every other command-line test checks.

#include <gtest/gtest.h>

#include <algorithm>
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

// Three languages of different plural rules (French and Polish, whose one
// differs from two, Vietnamese with one form): no English prose is left in
// --help, a usage error or a count line, and the count line takes the
// language's forms for 1, 2 and 5.
class CommandLineInLanguage : public CommandLineLanguageTest,
                              public ::testing::WithParamInterface<const char*> {};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// A line of prose: two words of three letters or more, not counting the
// option names, which stay as they are; or a heading.
bool IsProse(const std::string& line) {
  int words = 0;
  int letters = 0;
  bool in_option = false;
  for (char c : line + ' ') {
    if (c == ' ') in_option = false;
    if (c == '-' && letters == 0) in_option = true;
    if (c >= 'a' && c <= 'z') {
      ++letters;
    } else if (c != '-' || letters > 0) {
      if (letters >= 3 && !in_option) ++words;
      letters = 0;
    }
  }
  return words >= 2 || (!line.empty() && line.back() == ':');
}

// The count line of list for `marked` names that clash, with the number
// taken out.
std::string CountLine(const std::string& err, std::size_t marked) {
  const std::string first = err.substr(0, err.find('\n'));
  std::string without = first;
  const std::string number = std::to_string(marked);
  if (const std::size_t at = without.find(number); at != std::string::npos) {
    without.erase(at, number.size());
  }
  return without;
}

TEST_P(CommandLineInLanguage, NoEnglishIsLeftAndPluralsFollowTheLanguage) {
  const std::string locale = std::string("LANG=") + GetParam();
  if (std::setlocale(LC_MESSAGES, GetParam()) == nullptr) {
    GTEST_SKIP() << "the locale " << GetParam() << " is missing (Debian: locales-all)";
  }
  std::setlocale(LC_MESSAGES, "C");

  const std::vector<std::string> translated_help = Lines(Run({"--help"}, locale).out);
  for (const std::string& english : Lines(Run({"--help"}, "LC_ALL=C").out)) {
    if (!IsProse(english)) continue;
    EXPECT_EQ(std::count(translated_help.begin(), translated_help.end(), english), 0)
        << "left in English: " << english;
  }
  const std::string english_error = Run({"list"}, "LC_ALL=C").err;
  const std::string error = Run({"list"}, locale).err;
  EXPECT_NE(error.substr(0, error.find('\n')), english_error.substr(0, english_error.find('\n')));

  std::vector<std::string> counts;
  for (std::size_t marked : {1, 2, 5}) {
    const std::string folder = "clash" + std::to_string(marked);
    root_.MakeFolder(folder);
    for (std::size_t i = 0; i < marked; ++i) {
      root_.WriteFile(folder + "/caf\xC3\xA9" + std::to_string(i) + ".txt", "");
      root_.WriteFile(folder + "/cafe" + std::to_string(i) + ".txt", "");
    }
    const ProcessResult english = Run({"list", folder}, "LC_ALL=C");
    const ProcessResult result = Run({"list", folder}, locale);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(CountLine(result.err, marked), CountLine(english.err, marked));
    counts.push_back(CountLine(result.err, marked));
  }
  const std::string language(GetParam(), 2);
  if (language == "pl" || language == "fr") {
    // Polish says 2 and 5 alike here (after a negation both take the
    // genitive); its three forms are translation_test's.
    EXPECT_NE(counts[0], counts[1]);
    if (language == "fr") {
      EXPECT_EQ(counts[1], counts[2]);
    }
  } else if (language == "vi") {
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[1], counts[2]);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, CommandLineInLanguage,
                         ::testing::Values("fr_FR.UTF-8", "pl_PL.UTF-8", "vi_VN.UTF-8"));

}  // namespace
}  // namespace glyphwash
