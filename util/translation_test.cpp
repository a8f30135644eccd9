// The translations' machinery: placeholders, and the catalogue's words and
// plural forms for the user's language, read from real catalogues: the
// German one the build compiled, and a Polish one made here, whose three
// plural forms English and German do not have.

#include "util/translation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/environment.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::TempFolder;

TEST(FilledTest, PlaceholdersAreReplacedInOnePassInAnyOrder) {
  struct Case {
    const char* label;
    std::u16string_view format;
    std::u16string expected;
  };
  const Case cases[] = {
      {"in order", u"%1 of %2", u"3 of 10"},
      {"reordered", u"%2: %1", u"10: 3"},
      {"twice", u"%1 (./%1)", u"3 (./3)"},
      {"no such argument", u"%1 and %3", u"3 and %3"},
      {"a percent sign", u"100% of %1 %x", u"100% of 3 %x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Filled(c.format, {u"3", u"10"}), c.expected);
  }
  // A name that holds a placeholder stays as it is.
  EXPECT_EQ(Filled(u"rename %1 to %2", {u"%2.txt", u"b.txt"}), u"rename %2.txt to b.txt");
  EXPECT_EQ(Filled(std::string_view("%2 %1"), {"a", "%1"}), "%1 a");
}

// Switches the messages' locale for a test and back; false when the system
// lacks the locale.
class MessagesLocale {
 public:
  explicit MessagesLocale(const char* name) : ok_(std::setlocale(LC_MESSAGES, name) != nullptr) {}
  ~MessagesLocale() { std::setlocale(LC_MESSAGES, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

TEST(TranslationTest, TheCLocaleKeepsTheEnglishText) {
  StartTranslation(ProcessEnvironment().ExecutablePath());
  EXPECT_EQ(Tr("File exists"), u"File exists");
  EXPECT_EQ(TrN("%1 rename", "%1 renames", 1), u"%1 rename");
  EXPECT_EQ(TrN("%1 rename", "%1 renames", 0), u"%1 renames");
  EXPECT_EQ(TrC("menu", "&Apply"), u"&Apply");
}

TEST(TranslationTest, GermanComesFromTheBuildsCatalogue) {
  const MessagesLocale german("de_DE.UTF-8");
  if (!german.ok()) GTEST_SKIP() << "the locale de_DE.UTF-8 is missing (Debian: locales-all)";
  // The test's executable is in the build as the program is.
  StartTranslation(ProcessEnvironment().ExecutablePath());
  EXPECT_EQ(Tr("File exists"), u"Die Datei existiert bereits");
  EXPECT_EQ(TrU8("Old filename"), "Alter Dateiname");
  EXPECT_EQ(Filled(TrN("%1 rename", "%1 renames", 1), {u"1"}), u"1 Umbenennung");
  EXPECT_EQ(Filled(TrN("%1 rename", "%1 renames", 2), {u"2"}), u"2 Umbenennungen");
  // One English word, two German ones by their context.
  EXPECT_EQ(TrC("menu", "&Apply"), u"&Anwenden");
  EXPECT_EQ(TrC("button", "&Close"), u"&Schlie\u00DFen");
  // A text no catalogue has stays English.
  EXPECT_EQ(Tr("not a text of the program"), u"not a text of the program");
}

TEST(TranslationTest, PluralFormsAreTheCataloguesOwn) {
  const MessagesLocale polish("pl_PL.UTF-8");
  if (!polish.ok()) GTEST_SKIP() << "the locale pl_PL.UTF-8 is missing (Debian: locales-all)";
  // An installation's layout: the program in lib/glyphwash, the catalogues
  // in share/locale.
  TempFolder root;
  for (const char* folder : {"lib", "lib/glyphwash", "share", "share/locale", "share/locale/pl",
                             "share/locale/pl/LC_MESSAGES"}) {
    root.MakeFolder(folder);
  }
  root.WriteFile("pl.po",
                 "msgid \"\"\nmsgstr \"\"\n"
                 "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                 "\"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && "
                 "(n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n\n"
                 "msgid \"%1 rename\"\nmsgid_plural \"%1 renames\"\n"
                 "msgstr[0] \"%1 zmiana\"\nmsgstr[1] \"%1 zmiany\"\nmsgstr[2] \"%1 zmian\"\n");
  const std::string compile = "msgfmt -o '" +
                              root.PathOf("share/locale/pl/LC_MESSAGES/glyphwash.mo") + "' '" +
                              root.PathOf("pl.po") + "'";
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  const std::u16string program = root.Path16() + u"/lib/glyphwash/glyphwash";
  EXPECT_EQ(LocaleFolderFor(program), root.PathOf("lib/glyphwash/../../share/locale"));
  StartTranslation(program);
  struct Case {
    unsigned long n;
    std::u16string_view expected;
  };
  for (const Case& c : {Case{1, u"%1 zmiana"}, Case{3, u"%1 zmiany"}, Case{5, u"%1 zmian"},
                        Case{12, u"%1 zmian"}, Case{22, u"%1 zmiany"}}) {
    EXPECT_EQ(TrN("%1 rename", "%1 renames", c.n), c.expected) << c.n;
  }
  // Back to the build's catalogues for whatever runs next.
  StartTranslation(ProcessEnvironment().ExecutablePath());
}

TEST(TranslationTest, TheCataloguesAreFoundFromABuildOrAnInstallation) {
  TempFolder root;
  for (const char* folder : {"app", "share", "share/locale"}) root.MakeFolder(folder);
  // A build: app/glyphwash beside share/.
  EXPECT_EQ(LocaleFolderFor(root.Path16() + u"/app/glyphwash"), root.PathOf("app/../share/locale"));
  // Nowhere: gettext keeps its own default.
  EXPECT_EQ(LocaleFolderFor(root.Path16() + u"/a/b/c/glyphwash"), "");
}

}  // namespace
}  // namespace glyphwash
