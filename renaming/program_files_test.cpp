#include "renaming/program_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/fake_environment.h"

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

}  // namespace
}  // namespace glyphwash
