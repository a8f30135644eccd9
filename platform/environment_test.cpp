/*
 * Checks the order in which variables choose the data folder, and how the real process environment
 * is read. The folder cases use a fake environment, so the machine's own variables can't affect
 * them. The other tests set a real variable, or compare the executable's path with what realpath
 * finds.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <map>

#include "platform/name_codec.h"
#include "platform/path_syntax.h"
#include "tests/support/fake_environment.h"

namespace glyphwash {
namespace {

using testing::FakeEnvironment;

struct DataFolderCase {
  const char* name;
  std::map<std::string, std::u16string> variables;
  std::u16string folder;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw contents.
void PrintTo(const DataFolderCase& c, std::ostream* out) { *out << c.name; }

class LocalAppDataFolderTest : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P(LocalAppDataFolderTest, FollowsTheFirstUsableVariable) {
  EXPECT_EQ(LocalAppDataFolder(FakeEnvironment(GetParam().variables)), GetParam().folder);
}

// An empty variable counts as unset, and a slash at the end of HOME must not be doubled in the
// result.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalAppDataFolderTest,
    ::testing::Values(
        DataFolderCase{"LocalAppData",
                       {{"LOCALAPPDATA", u"/data"}, {"XDG_DATA_HOME", u"/xdg"}, {"HOME", u"/h"}},
                       u"/data"},
        DataFolderCase{"EmptyLocalAppData",
                       {{"LOCALAPPDATA", u""}, {"XDG_DATA_HOME", u"/xdg"}, {"HOME", u"/h"}},
                       u"/xdg"},
        DataFolderCase{"Home", {{"HOME", u"/home/ana"}}, u"/home/ana/.local/share"},
        DataFolderCase{"HomeWithSlash", {{"HOME", u"/home/ana/"}}, u"/home/ana/.local/share"},
        DataFolderCase{"RootHome", {{"HOME", u"/"}}, u"/.local/share"},
        // A relative XDG_DATA_HOME would move with the working folder.
        DataFolderCase{"RelativeXdgIgnored",
                       {{"XDG_DATA_HOME", u"data"}, {"HOME", u"/h"}},
                       u"/h/.local/share"},
        DataFolderCase{"AllEmpty", {{"LOCALAPPDATA", u""}, {"HOME", u""}}, u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessEnvironmentTest, ReadsVariablesThroughNameCodec) {
  // C3 A9 is valid UTF-8 and becomes U+00E9. The lone E9 is not, so it becomes the escape unit
  // 0xDC00 + 0xE9 = 0xDCE9.
  ASSERT_EQ(setenv("GLYPHWASH_TEST_VALUE", "Caf\xC3\xA9 \xE9", 1), 0);
  ProcessEnvironment environment;
  EXPECT_EQ(environment.Variable("GLYPHWASH_TEST_VALUE"), u"Caf\u00E9 \xDCE9");
  unsetenv("GLYPHWASH_TEST_VALUE");
  EXPECT_EQ(environment.Variable("GLYPHWASH_TEST_VALUE"), u"");
}

TEST(ProcessEnvironmentTest, ExecutablePathIsThisTest) {
  char resolved[PATH_MAX];
  ASSERT_NE(realpath("/proc/self/exe", resolved), nullptr);
  const std::u16string path = ProcessEnvironment().ExecutablePath();
  EXPECT_EQ(path, NameFromBytes(resolved));
  // Ties the test to its binary's name: renaming the build target means changing this text.
  EXPECT_EQ(FileNameOf(path), u"environment_test");
}

}  // namespace
}  // namespace glyphwash
