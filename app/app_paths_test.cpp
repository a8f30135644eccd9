#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/AppPaths.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "platform/shell_places.h"
#include "tests/support/fake_environment.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::FakeEnvironment;

// user-dirs.dirs and HOME are Linux's: Windows takes the shell's desktop
// (the Windows case below, and win32_shell_places_test).
#if !defined(_WIN32)
struct DesktopCase {
  const char* name;
  const char* user_dirs;             // content of ~/.config/user-dirs.dirs, or nullptr for none
  std::vector<const char*> folders;  // made in the home folder
  const char* desktop;               // expected, relative to home ("" = home itself)
};

void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }

class DesktopFolderTest : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(DesktopFolderTest, FindsTheFolderTheTreeStartsAt) {
  const DesktopCase& c = GetParam();
  testing::TempFolder home;
  home.MakeFolder(".config");
  if (c.user_dirs) home.WriteFile(".config/user-dirs.dirs", c.user_dirs);
  for (const char* folder : c.folders) home.MakeFolder(folder);
  RealFileSystem fs;
  const FakeEnvironment environment({{"HOME", home.Path16()}});
  const std::string expected = *c.desktop ? home.PathOf(c.desktop) : home.Path();
  EXPECT_EQ(DesktopFolder(environment, fs), NameFromBytes(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopFolderTest,
    ::testing::Values(DesktopCase{"configured",
                                  "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
                                  {"Schreibtisch", "Desktop"},
                                  "Schreibtisch"},
                      DesktopCase{"configured_but_missing",
                                  "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n",
                                  {"Desktop"},
                                  "Desktop"},
                      DesktopCase{"no_configuration", nullptr, {"Desktop"}, "Desktop"},
                      DesktopCase{"no_desktop_at_all", nullptr, {}, ""}),
    [](const auto& info) { return info.param.name; });
#endif

#if defined(_WIN32)
// The tree's root and Home are the shell's, whatever HOME says.
TEST(AppPathsTest, EverythingFollowsTheExecutableAndTheShell) {
  testing::TempFolder home;
  RealFileSystem fs;
  const FakeEnvironment environment({{"HOME", home.Path16()}, {"LOCALAPPDATA", u"D:\\Local"}});
  const AppPaths paths = AppPathsFor(environment, fs);
  EXPECT_EQ(paths.log_file, u"D:\\Local\\glyphwash\\glyphwash.log");
  EXPECT_EQ(paths.home, ShellProfileFolder());
  EXPECT_EQ(paths.desktop, ShellDesktopFolder());
  EXPECT_NE(paths.desktop, paths.home);
  EXPECT_EQ(paths.mount_table, u"");
}
#else
TEST(AppPathsTest, EverythingFollowsTheExecutableAndTheEnvironment) {
  testing::TempFolder home;
  RealFileSystem fs;
  const FakeEnvironment environment({{"HOME", home.Path16()}, {"LOCALAPPDATA", u"/data/local"}});
  const AppPaths paths = AppPathsFor(environment, fs);
  EXPECT_EQ(paths.executable, u"/opt/glyphwash/glyphwash");
  EXPECT_EQ(paths.subst_table, u"/opt/glyphwash/glyphwash.ini");
  EXPECT_EQ(paths.data_folder, u"/data/local/glyphwash/");
  EXPECT_EQ(paths.log_file, u"/data/local/glyphwash/glyphwash.log");
  EXPECT_EQ(paths.home, home.Path16());
  EXPECT_EQ(paths.desktop, home.Path16());
  EXPECT_EQ(paths.language, "");
  EXPECT_EQ(paths.mount_table, u"/proc/self/mountinfo");
}
#endif

// LC_ALL over LC_CTYPE over LANG, as the C library reads them.
TEST(AppPathsTest, TheLanguageIsTheLocales) {
  testing::TempFolder home;
  RealFileSystem fs;
  const std::map<std::string, std::u16string> lang = {{"HOME", home.Path16()},
                                                      {"LANG", u"ru_RU.UTF-8"}};
  auto with = [&](std::map<std::string, std::u16string> more) {
    more.insert(lang.begin(), lang.end());
    return AppPathsFor(FakeEnvironment(std::move(more)), fs).language;
  };
  EXPECT_EQ(with({}), "ru");
  EXPECT_EQ(with({{"LC_CTYPE", u"pl_PL.UTF-8"}}), "pl");
  EXPECT_EQ(with({{"LC_ALL", u"de_DE.UTF-8"}, {"LC_CTYPE", u"pl_PL.UTF-8"}}), "de");
}

}  // namespace
}  // namespace glyphwash
