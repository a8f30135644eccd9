#include "platform/path_syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphwash {
namespace {

struct PathCase {
  const char* label;
  std::u16string path;
  std::u16string file_name;
  std::u16string without_extension;
};

class PathSyntaxTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathSyntaxTest, SplitsTheFileNameAndItsLastExtension) {
  const PathCase& c = GetParam();
  EXPECT_EQ(FileNameOf(c.path), c.file_name);
  EXPECT_EQ(WithoutExtension(c.path), c.without_extension);
}

// "/" is a delimiter on either system, so the cases hold on both.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathSyntaxTest,
    ::testing::Values(PathCase{"NoExtension", u"/usr/bin/glyphwash", u"glyphwash",
                               u"/usr/bin/glyphwash"},
                      PathCase{"Extension", u"/opt/My.Tool.exe", u"My.Tool.exe", u"/opt/My.Tool"},
                      PathCase{"BareName", u"tool.exe", u"tool.exe", u"tool"},
                      PathCase{"LeadingDotIsNoExtension", u"/opt/.x", u".x", u"/opt/.x"},
                      PathCase{"LeadingDotThenExtension", u"/opt/.x.y", u".x.y", u"/opt/.x"},
                      PathCase{"BareLeadingDot", u".tool", u".tool", u".tool"},
                      PathCase{"DotInFolderOnly", u"/opt/x.d/tool", u"tool", u"/opt/x.d/tool"},
                      PathCase{"DotEndingTheFolder", u"/opt/x./tool", u"tool", u"/opt/x./tool"},
                      PathCase{"TrailingDelimiter", u"/folder/", u"", u"/folder/"},
                      PathCase{"Empty", u"", u"", u""}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace glyphwash
