#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace glyphwash::testing {
namespace {

bool PathExists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

TEST(TempFolderTest, HoldsFilesAndFoldersByRawName) {
  TempFolder folder;
  folder.MakeFolder("sub");
  folder.WriteFile("sub/Caf\xE9", std::string_view("bytes\0kept", 10));
  folder.WriteFile(".hidden", "");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{".hidden", "sub"}));
  EXPECT_EQ(folder.ReadFile("sub/Caf\xE9"), std::string("bytes\0kept", 10));
  EXPECT_TRUE(folder.Exists("sub"));
  EXPECT_FALSE(folder.Exists("Caf\xE9"));
  EXPECT_THROW(folder.ReadFile("missing"), std::runtime_error);
}

// Tests take permissions away to provoke failures; the folder must still go.
TEST(TempFolderTest, RemovesEverythingEvenWithoutPermissions) {
  std::string path;
  {
    TempFolder folder;
    path = folder.Path();
    folder.MakeFolder("locked");
    folder.MakeFolder("locked/deeper");
    folder.WriteFile("locked/deeper/file", "x");
    folder.MakeFolder("readonly");
    folder.WriteFile("readonly/file", "x");
    ASSERT_EQ(symlink("/", folder.PathOf("root-link").c_str()), 0);
    ASSERT_EQ(chmod(folder.PathOf("locked/deeper").c_str(), 0), 0);
    ASSERT_EQ(chmod(folder.PathOf("locked").c_str(), 0), 0);
    ASSERT_EQ(chmod(folder.PathOf("readonly").c_str(), 0500), 0);
  }
  EXPECT_FALSE(PathExists(path));
  EXPECT_TRUE(PathExists("/"));
}

}  // namespace
}  // namespace glyphwash::testing
