#include "tests/support/faulty_file_system.h"

#include <gtest/gtest.h>

#include "platform/real_file_system.h"
#include "tests/support/temp_folder.h"

namespace glyphwash::testing {
namespace {

TEST(FaultyFileSystemTest, FailsOnlyTheChosenRenameAndRecordsTheRest) {
  TempFolder folder;
  for (const char* name : {"a", "b", "c"}) folder.WriteFile(name, name);
  RealFileSystem real;
  FaultyFileSystem fs(real);
  fs.FailRenameNumber(2);
  const std::u16string base = folder.Path16() + u"/";
  EXPECT_TRUE(fs.Rename(base + u"a", base + u"A").ok());
  EXPECT_FALSE(fs.Rename(base + u"b", base + u"B").ok());
  EXPECT_TRUE(fs.Rename(base + u"c", base + u"C").ok());
  EXPECT_FALSE(fs.Rename(base + u"missing", base + u"M").ok());
  EXPECT_EQ(fs.RenameCalls(), 4);
  EXPECT_EQ(fs.DoneRenames(), (std::vector<std::pair<std::u16string, std::u16string>>{
                                  {base + u"a", base + u"A"}, {base + u"c", base + u"C"}}));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"A", "C", "b"}));
}

TEST(FaultyFileSystemTest, FailsWritesOnRequest) {
  TempFolder folder;
  RealFileSystem real;
  FaultyFileSystem fs(real);
  const std::u16string path = folder.Path16() + u"/file.log";
  fs.FailWrites(true);
  const Status failed = fs.WriteFileAtomic(path, "x");
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed.message().empty());
  EXPECT_FALSE(folder.Exists("file.log"));
  fs.FailWrites(false);
  EXPECT_TRUE(fs.WriteFileAtomic(path, "x").ok());
  EXPECT_EQ(folder.ReadFile("file.log"), "x");
}

}  // namespace
}  // namespace glyphwash::testing
