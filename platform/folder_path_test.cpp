/*
 * Compares the path functions' results with literal POSIX paths. FullFolderPath runs through a
 * table against one fixed current folder, the other functions through plain tests. They work on
 * text alone, so the folders named here need not exist.
 */
#include "platform/folder_path.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphwash {
namespace {

struct NormalCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* label;
  std::u16string path;
  std::u16string normal;  // with the current folder /home/u/Música
};

class FullFolderPathTest : public ::testing::TestWithParam<NormalCase> {};

TEST_P(FullFolderPathTest, GivesThePathTheFolderTreeReports) {
  EXPECT_EQ(FullFolderPath(GetParam().path, u"/home/u/Música"), GetParam().normal);
}

// Only a whole name of one or two dots is special, so a..b and .c stay. In /../.. there is no name
// left to take away, which leaves the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullFolderPathTest,
    ::testing::Values(NormalCase{"Dot", u".", u"/home/u/Música"},
                      NormalCase{"Relative", u"Álbum", u"/home/u/Música/Álbum"},
                      NormalCase{"TrailingSlash", u"Álbum/", u"/home/u/Música/Álbum"},
                      NormalCase{"DoubledSlashesAndDots", u"./Álbum//./x/",
                                 u"/home/u/Música/Álbum/x"},
                      NormalCase{"Parent", u"../Fotos", u"/home/u/Fotos"},
                      NormalCase{"Absolute", u"/srv//share/", u"/srv/share"},
                      NormalCase{"Root", u"/", u"/"}, NormalCase{"RootSpelledLong", u"//.//", u"/"},
                      NormalCase{"AboveTheRoot", u"/../..", u"/"},
                      NormalCase{"DotsInNames", u"a..b/.c", u"/home/u/Música/a..b/.c"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FolderPathTest, DepthCountsTheNamesBelowTheRoot) {
  EXPECT_EQ(FolderDepth(u"/"), 0u);
  EXPECT_EQ(FolderDepth(u"/a"), 1u);
  EXPECT_EQ(FolderDepth(u"/a/b/c"), 3u);
}

TEST(FolderPathTest, TrailingSlashesGoButTheRootStays) {
  EXPECT_EQ(WithoutTrailingDelimiter(u"/home/u//"), u"/home/u");
  EXPECT_EQ(WithoutTrailingDelimiter(u"/"), u"/");
  EXPECT_EQ(WithoutTrailingDelimiter(u"//"), u"/");
}

}  // namespace
}  // namespace glyphwash
