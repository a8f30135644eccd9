#include "renaming/program_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/subst_table.h"
#include "tests/support/fake_environment.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::FakeEnvironment;

struct LocationCase {
  const char* label;
  std::map<std::string, std::u16string> variables;
  std::u16string executable;
  std::u16string data_folder;
  std::u16string log_file;
};

class LogLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LogLocationTest, DataFolderAndLogFile) {
  const LocationCase& c = GetParam();
  const FakeEnvironment environment(c.variables, c.executable);
  EXPECT_EQ(DataFolderPath(environment), c.data_folder);
  EXPECT_EQ(LogFilePath(environment), c.log_file);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogLocationTest,
                         ::testing::Values(LocationCase{"PlainName",
                                                        {{"LOCALAPPDATA", u"/home/ann/data"}},
                                                        u"/usr/bin/glyphwash",
                                                        u"/home/ann/data/glyphwash/",
                                                        u"/home/ann/data/glyphwash/glyphwash.log"},
                                           LocationCase{"FolderEndingInDelimiter",
                                                        {{"LOCALAPPDATA", u"/home/ann/data/"}},
                                                        u"/opt/glyphwash",
                                                        u"/home/ann/data/glyphwash/",
                                                        u"/home/ann/data/glyphwash/glyphwash.log"},
                                           LocationCase{"OnlyLastExtensionRemoved",
                                                        {{"LOCALAPPDATA", u"/home/ann/data"}},
                                                        u"/opt/tools/My.Tool.exe",
                                                        u"/home/ann/data/My.Tool/",
                                                        u"/home/ann/data/My.Tool/My.Tool.log"},
                                           LocationCase{
                                               "HomeFallback",
                                               {{"HOME", u"/home/bob"}},
                                               u"/usr/bin/glyphwash",
                                               u"/home/bob/.local/share/glyphwash/",
                                               u"/home/bob/.local/share/glyphwash/glyphwash.log"},
                                           LocationCase{"NothingSetGivesRoot",
                                                        {},
                                                        u"/usr/bin/glyphwash",
                                                        u"/glyphwash/",
                                                        u"/glyphwash/glyphwash.log"},
                                           LocationCase{"DotInFolderNotAnExtension",
                                                        {{"LOCALAPPDATA", u"/home/ann/data"}},
                                                        u"/opt/v1.2/glyphwash",
                                                        u"/home/ann/data/glyphwash/",
                                                        u"/home/ann/data/glyphwash/glyphwash.log"}),
                         [](const auto& info) { return info.param.label; });

struct UserTableCase {
  const char* label;
  std::map<std::string, std::u16string> variables;
  std::u16string user_table;
};

class UserTableLocationTest : public ::testing::TestWithParam<UserTableCase> {};

TEST_P(UserTableLocationTest, BesideTheUsersConfiguration) {
  const UserTableCase& c = GetParam();
  const ProgramFiles files = ProgramFilesFor(FakeEnvironment(c.variables, u"/usr/bin/glyphwash"));
  EXPECT_EQ(files.user_table, c.user_table);
  EXPECT_EQ(files.subst_table, u"/usr/bin/glyphwash.ini");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserTableLocationTest,
    ::testing::Values(
        UserTableCase{"XdgConfigHome",
                      {{"XDG_CONFIG_HOME", u"/home/ann/conf"}, {"HOME", u"/home/ann"}},
                      u"/home/ann/conf/glyphwash/glyphwash.ini"},
        UserTableCase{"HomeFallback", {{"HOME", u"/home/bob"}},
                      u"/home/bob/.config/glyphwash/glyphwash.ini"},
        // Relative, it is invalid by the XDG rules: the home's is used.
        UserTableCase{"RelativeXdgIgnored",
                      {{"XDG_CONFIG_HOME", u"conf"}, {"HOME", u"/home/bob"}},
                      u"/home/bob/.config/glyphwash/glyphwash.ini"},
        UserTableCase{"NothingSetGivesNone", {}, u""}),
    [](const auto& info) { return info.param.label; });

// The user's own table takes the installation's place where it exists; one
// that cannot be read is a failure that names it, never a silent fallback.
TEST(TableInUseTest, TheUsersOwnWinsWhereItExists) {
  testing::TempFolder root;
  root.MakeFolder("bin");
  root.MakeFolder("config");
  root.WriteFile("bin/glyphwash.ini", "a=\xC3\xA1\r\n");
  ProgramFiles files;
  files.subst_table = NameFromBytes(root.PathOf("bin/glyphwash.ini"));
  files.user_table = NameFromBytes(root.PathOf("config/glyphwash.ini"));
  RealFileSystem fs;
  SubstTable table;

  Result<std::u16string> used = LoadTableInUse(files, fs, table);
  ASSERT_TRUE(used.ok());
  EXPECT_EQ(*used, files.subst_table);
  EXPECT_EQ(table.FilterName(u"\u00E1\u00E9"), u"a\u00E9");

  root.WriteFile("config/glyphwash.ini", "e=\xC3\xA9\r\n");
  used = LoadTableInUse(files, fs, table);
  ASSERT_TRUE(used.ok());
  EXPECT_EQ(*used, files.user_table);
  EXPECT_EQ(table.FilterName(u"\u00E1\u00E9"), u"\u00E1e");

  // A folder where the file should be: the message names the user's file,
  // and the table read before stays.
  ASSERT_EQ(std::remove(root.PathOf("config/glyphwash.ini").c_str()), 0);
  root.MakeFolder("config/glyphwash.ini");
  used = LoadTableInUse(files, fs, table);
  ASSERT_FALSE(used.ok());
  EXPECT_NE(used.status().message().find(files.user_table), std::u16string::npos);
  EXPECT_EQ(table.FilterName(u"\u00E1\u00E9"), u"\u00E1e");

  files.user_table.clear();  // no configuration folder known
  used = LoadTableInUse(files, fs, table);
  ASSERT_TRUE(used.ok());
  EXPECT_EQ(*used, files.subst_table);
}

// A build keeps the ASCII table beside the program; an installation keeps
// the program in P/lib/glyphwash and the shipped tables in P/share/glyphwash.
TEST(AsciiTableTest, BesideTheProgramElseWhereTheInstallationSharesIt) {
  testing::TempFolder root;
  root.MakeFolder("build");
  root.MakeFolder("build/app");
  root.WriteFile("build/app/glyphwash", "");
  root.WriteFile("build/app/glyphwash-ascii.ini", "");
  RealFileSystem fs;
  ProgramFiles files;
  files.executable = NameFromBytes(root.PathOf("build/app/glyphwash"));
  EXPECT_EQ(AsciiTablePath(files, fs), NameFromBytes(root.PathOf("build/app/glyphwash-ascii.ini")));

  for (const char* folder :
       {"usr", "usr/lib", "usr/lib/glyphwash", "usr/share", "usr/share/glyphwash"}) {
    root.MakeFolder(folder);
  }
  root.WriteFile("usr/lib/glyphwash/glyphwash", "");
  root.WriteFile("usr/share/glyphwash/glyphwash-ascii.ini", "");
  files.executable = NameFromBytes(root.PathOf("usr/lib/glyphwash/glyphwash"));
  const std::u16string shared =
      NameFromBytes(root.PathOf("usr/share/glyphwash/glyphwash-ascii.ini"));
  EXPECT_EQ(AsciiTablePath(files, fs), shared);
  // Where neither is, the installation's path: the one a message names.
  ASSERT_EQ(std::remove(root.PathOf("usr/share/glyphwash/glyphwash-ascii.ini").c_str()), 0);
  EXPECT_EQ(AsciiTablePath(files, fs), shared);

  files.executable.clear();
  EXPECT_EQ(AsciiTablePath(files, fs), u"");
}

// Chosen by name, a table must be there; only the installation's may be
// missing, as it may at start. A failure leaves the table as it was.
TEST(ChosenTableTest, EachChoiceReadsItsOwnFile) {
  testing::TempFolder root;
  root.MakeFolder("bin");
  root.MakeFolder("config");
  root.WriteFile("bin/glyphwash.ini", "a=\xC3\xA1\r\n");
  root.WriteFile("bin/glyphwash-ascii.ini", "e=\xC3\xA9\r\n");
  root.WriteFile("config/glyphwash.ini", "A=\xC3\xA1\r\n");
  root.WriteFile("mine.ini", "AE=\xC3\xA1\r\n");
  ProgramFiles files;
  files.executable = NameFromBytes(root.PathOf("bin/glyphwash"));
  files.subst_table = NameFromBytes(root.PathOf("bin/glyphwash.ini"));
  files.user_table = NameFromBytes(root.PathOf("config/glyphwash.ini"));
  const std::u16string mine = NameFromBytes(root.PathOf("mine.ini"));
  RealFileSystem fs;

  const struct {
    TableChoice choice;
    std::u16string used;
    std::u16string washed;  // "áé"
  } cases[] = {
      {TableChoice::InUse, files.user_table, u"A\u00E9"},
      {TableChoice::Default, files.subst_table, u"a\u00E9"},
      {TableChoice::Ascii, NameFromBytes(root.PathOf("bin/glyphwash-ascii.ini")), u"\u00E1e"},
      {TableChoice::File, mine, u"AE\u00E9"},
  };
  for (const auto& c : cases) {
    SubstTable table;
    const Result<std::u16string> used = LoadChosenTable(files, fs, c.choice, mine, table);
    ASSERT_TRUE(used.ok()) << static_cast<int>(c.choice);
    EXPECT_EQ(*used, c.used);
    EXPECT_EQ(table.FilterName(u"\u00E1\u00E9"), c.washed) << static_cast<int>(c.choice);
  }
  EXPECT_FALSE(IsAsciiTableCopy(files, fs, files.subst_table));
  root.WriteFile("copy.ini", "e=\xC3\xA9\r\n");
  EXPECT_TRUE(IsAsciiTableCopy(files, fs, NameFromBytes(root.PathOf("copy.ini"))));

  for (const char* gone : {"bin/glyphwash.ini", "bin/glyphwash-ascii.ini", "mine.ini"}) {
    ASSERT_EQ(std::remove(root.PathOf(gone).c_str()), 0);
  }
  root.MakeFolder("folder.ini");
  SubstTable table({u"x=\u00E1"});
  Result<std::u16string> used = LoadChosenTable(files, fs, TableChoice::Default, mine, table);
  ASSERT_TRUE(used.ok());
  EXPECT_EQ(*used, files.subst_table);
  EXPECT_EQ(table.FilterName(u"\u00E1"), u"\u00E1");  // empty
  // The ASCII table missing from both places is named where an
  // installation would keep it.
  for (const auto& [choice, path] :
       {std::pair{TableChoice::Ascii, AsciiTablePath(files, fs)},
        std::pair{TableChoice::File, mine},
        std::pair{TableChoice::File, NameFromBytes(root.PathOf("folder.ini"))}}) {
    table = SubstTable({u"x=\u00E1"});
    used = LoadChosenTable(files, fs, choice, path, table);
    ASSERT_FALSE(used.ok()) << NameToBytes(path);
    EXPECT_TRUE(used.status().message().starts_with(u"Cannot open file \"" + path + u"\". "))
        << NameToBytes(used.status().message());
    EXPECT_EQ(table.FilterName(u"\u00E1"), u"x");
  }
}

}  // namespace
}  // namespace glyphwash
