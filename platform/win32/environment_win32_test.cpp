/*
 * Checks how the Windows environment functions find the local data folder, read variables and name
 * the running program. The folder tests use a fake environment to control LOCALAPPDATA, while the
 * last test changes a real variable of its own process and removes it again.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/environment.h"
#include "platform/name_compare.h"
#include "platform/path_syntax.h"
#include "tests/support/fake_environment.h"

namespace glyphwash {
namespace {

using testing::FakeEnvironment;

TEST(Win32EnvironmentTest, LocalAppDataComesFromTheVariable) {
  // The value is returned as it stands, so this folder need not exist.
  const FakeEnvironment environment({{"LOCALAPPDATA", u"D:\\Data\\Ann"}});
  EXPECT_EQ(LocalAppDataFolder(environment), u"D:\\Data\\Ann");
}

// An unset or empty LOCALAPPDATA falls back to the folder the shell knows.
TEST(Win32EnvironmentTest, WithoutTheVariableTheShellsFolderIsUsed) {
  for (const FakeEnvironment& environment :
       {FakeEnvironment({}), FakeEnvironment({{"LOCALAPPDATA", u""}})}) {
    const std::u16string folder = LocalAppDataFolder(environment);
    ASSERT_GT(folder.size(), 3u);
    EXPECT_EQ(folder.substr(1, 2), u":\\");
    // "AppData\Local" is 13 units long; the part before it depends on the user's profile.
    EXPECT_TRUE(NamesEqual(folder.substr(folder.size() - 13), u"AppData\\Local",
                           NameComparison::CaseInsensitive));
  }
}

TEST(Win32EnvironmentTest, FileNamesEndAtEitherDelimiter) {
  EXPECT_EQ(FileNameOf(u"C:\\Tools/sub\\Glyphwash.exe"), u"Glyphwash.exe");
}

TEST(Win32EnvironmentTest, TheProcessEnvironmentIsReadInUtf16) {
  ProcessEnvironment environment;
  ASSERT_TRUE(SetEnvironmentVariableW(L"GLYPHWASH_TEST_VALUE", L"C:\\Donn\u00e9es\\\u0160\u010d"));
  EXPECT_EQ(environment.Variable("GLYPHWASH_TEST_VALUE"), u"C:\\Données\\Šč");
  // A null value deletes the variable, and an unset one reads as empty.
  ASSERT_TRUE(SetEnvironmentVariableW(L"GLYPHWASH_TEST_VALUE", nullptr));
  EXPECT_EQ(environment.Variable("GLYPHWASH_TEST_VALUE"), u"");
  // Tied to the test program's own file name: renaming that target means changing this line.
  EXPECT_EQ(FileNameOf(environment.ExecutablePath()), u"win32_environment_test.exe");
  EXPECT_EQ(environment.ExecutablePath().substr(1, 2), u":\\");
}

}  // namespace
}  // namespace glyphwash
