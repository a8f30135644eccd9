#include "platform/rename_no_replace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <map>

namespace glyphwash {
namespace {

// Entries of one folder in memory, on a file system that may refuse
// RENAME_NOREPLACE or hard links and may ignore letter case. Records every
// call, so a test sees that nothing was replaced.
class FakeRenameCalls : public RenameCalls {
 public:
  int no_replace_error = 0;  // what RenameNoReplace answers instead of working
  int link_error = 0;
  int unlink_error = 0;
  bool case_insensitive = false;
  std::vector<std::string> calls;

  void AddFile(const std::string& name) { entries_[name] = {next_inode_++, false}; }
  void AddFolder(const std::string& name) { entries_[name] = {next_inode_++, true}; }
  void AddHardLink(const std::string& existing, const std::string& name) {
    entries_[name] = entries_.at(existing);
  }
  // Stored names, each with the inode it holds.
  std::map<std::string, int> Names() const {
    std::map<std::string, int> names;
    for (const auto& [name, entry] : entries_) names[name] = entry.inode;
    return names;
  }

  int RenameNoReplace(const std::string& from, const std::string& to) override {
    calls.push_back("renameat2 " + from + " " + to);
    if (no_replace_error != 0) return no_replace_error;
    if (Find(from) == entries_.end()) return ENOENT;
    if (Find(to) != entries_.end()) return EEXIST;
    Move(from, to);
    return 0;
  }
  int RenameReplacing(const std::string& from, const std::string& to) override {
    calls.push_back("rename " + from + " " + to);
    const auto source = Find(from);
    if (source == entries_.end()) return ENOENT;
    const auto target = Find(to);
    // Like rename(2): two names of one inode leave both in place.
    if (target != entries_.end() && target != source &&
        target->second.inode == source->second.inode) {
      return 0;
    }
    Move(from, to);
    return 0;
  }
  int Link(const std::string& from, const std::string& to) override {
    calls.push_back("link " + from + " " + to);
    if (link_error != 0) return link_error;
    if (Find(from) == entries_.end()) return ENOENT;
    if (Find(to) != entries_.end()) return EEXIST;
    entries_[to] = Find(from)->second;
    return 0;
  }
  int Unlink(const std::string& path) override {
    calls.push_back("unlink " + path);
    if (unlink_error != 0) return unlink_error;
    const auto entry = Find(path);
    if (entry == entries_.end()) return ENOENT;
    entries_.erase(entry);
    return 0;
  }
  int Lstat(const std::string& path, struct stat& status) override {
    const auto entry = Find(path);
    if (entry == entries_.end()) return ENOENT;
    status = {};
    status.st_dev = 1;
    status.st_ino = static_cast<ino_t>(entry->second.inode);
    status.st_mode = entry->second.folder ? S_IFDIR | 0755 : S_IFREG | 0644;
    status.st_nlink = 0;
    for (const auto& [name, other] : entries_) {
      if (other.inode == entry->second.inode) ++status.st_nlink;
    }
    return 0;
  }

 private:
  struct Entry {
    int inode;
    bool folder;
  };

  std::string Key(const std::string& name) const {
    std::string key = name;
    if (case_insensitive) {
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
  }
  std::map<std::string, Entry>::iterator Find(const std::string& name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (Key(it->first) == Key(name)) return it;
    }
    return entries_.end();
  }
  void Move(const std::string& from, const std::string& to) {
    const Entry entry = Find(from)->second;
    entries_.erase(Find(from));
    if (const auto target = Find(to); target != entries_.end()) entries_.erase(target);
    entries_[to] = entry;
  }

  std::map<std::string, Entry> entries_;
  int next_inode_ = 1;
};

TEST(RenameWithoutReplacingTest, UsesNoReplaceRenameWhereSupported) {
  FakeRenameCalls fs;
  fs.AddFile("a");
  fs.AddFile("b");
  EXPECT_EQ(RenameWithoutReplacing(fs, "a", "c"), 0);
  EXPECT_EQ(RenameWithoutReplacing(fs, "b", "c"), EEXIST);
  EXPECT_EQ(fs.Names(), (std::map<std::string, int>{{"b", 2}, {"c", 1}}));
  EXPECT_EQ(fs.calls, (std::vector<std::string>{"renameat2 a c", "renameat2 b c"}));
}

// The file systems that refuse the flag (EINVAL) or run on a kernel without
// the call (ENOSYS) take the fallback.
class RenameFallbackTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { fs.no_replace_error = GetParam(); }
  FakeRenameCalls fs;
};

TEST_P(RenameFallbackTest, FileMovesByLinkAndUnlink) {
  fs.AddFile("a");
  EXPECT_EQ(RenameWithoutReplacing(fs, "a", "b"), 0);
  EXPECT_EQ(fs.Names(), (std::map<std::string, int>{{"b", 1}}));
  EXPECT_EQ(fs.calls[1], "link a b");
}

TEST_P(RenameFallbackTest, FileNeverReplacesTarget) {
  fs.AddFile("a");
  fs.AddFile("b");
  EXPECT_EQ(RenameWithoutReplacing(fs, "a", "b"), EEXIST);
  EXPECT_EQ(fs.Names(), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
}

TEST_P(RenameFallbackTest, FileWithoutHardLinksIsCheckedBeforeRename) {
  fs.link_error = EPERM;
  fs.AddFile("a");
  fs.AddFile("taken");
  EXPECT_EQ(RenameWithoutReplacing(fs, "a", "taken"), EEXIST);
  EXPECT_EQ(RenameWithoutReplacing(fs, "a", "b"), 0);
  EXPECT_EQ(fs.Names(), (std::map<std::string, int>{{"b", 1}, {"taken", 2}}));
}

TEST_P(RenameFallbackTest, FailedUnlinkTakesTheNewLinkBack) {
  fs.AddFile("a");
  fs.unlink_error = EBUSY;
  EXPECT_EQ(RenameWithoutReplacing(fs, "a", "b"), EBUSY);
  EXPECT_EQ(fs.calls.back(), "unlink b");
}

TEST_P(RenameFallbackTest, FolderMovesAfterCheck) {
  fs.AddFolder("d");
  fs.AddFolder("taken");
  EXPECT_EQ(RenameWithoutReplacing(fs, "d", "taken"), EEXIST);
  EXPECT_EQ(RenameWithoutReplacing(fs, "d", "e"), 0);
  EXPECT_EQ(fs.Names(), (std::map<std::string, int>{{"e", 1}, {"taken", 2}}));
  for (const std::string& call : fs.calls) EXPECT_NE(call, "rename d taken");
}

TEST_P(RenameFallbackTest, MissingSourceFails) {
  EXPECT_EQ(RenameWithoutReplacing(fs, "a", "b"), ENOENT);
  EXPECT_TRUE(fs.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RenameFallbackTest, ::testing::Values(EINVAL, ENOSYS),
                         [](const auto& info) {
                           return info.param == EINVAL ? "EINVAL" : "ENOSYS";
                         });

// A case-insensitive mount finds "Photo.JPG" under "photo.jpg": the target
// "exists" but is the source itself.
struct CaseOnlyCase {
  const char* name;
  int no_replace_error;
  bool folder;
};

class CaseOnlyRenameTest : public ::testing::TestWithParam<CaseOnlyCase> {};

TEST_P(CaseOnlyRenameTest, SameEntrySucceeds) {
  FakeRenameCalls fs;
  fs.case_insensitive = true;
  fs.no_replace_error = GetParam().no_replace_error;
  GetParam().folder ? fs.AddFolder("photo.jpg") : fs.AddFile("photo.jpg");
  fs.AddFile("other.jpg");
  EXPECT_EQ(RenameWithoutReplacing(fs, "photo.jpg", "Photo.JPG"), 0);
  EXPECT_EQ(RenameWithoutReplacing(fs, "Photo.JPG", "OTHER.jpg"), EEXIST);
  EXPECT_EQ(fs.Names(), (std::map<std::string, int>{{"Photo.JPG", 1}, {"other.jpg", 2}}));
}

INSTANTIATE_TEST_SUITE_P(Table, CaseOnlyRenameTest,
                         ::testing::Values(CaseOnlyCase{"File", 0, false},
                                           CaseOnlyCase{"Folder", 0, true},
                                           CaseOnlyCase{"FileWithoutNoReplace", EINVAL, false},
                                           CaseOnlyCase{"FolderWithoutNoReplace", EINVAL, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two hard links share the inode too, but they are two names: renaming one
// onto the other must fail, not quietly do nothing.
TEST(RenameWithoutReplacingTest, HardLinkIsNotTheSameEntry) {
  FakeRenameCalls fs;
  fs.AddFile("a");
  fs.AddHardLink("a", "b");
  EXPECT_EQ(RenameWithoutReplacing(fs, "a", "b"), EEXIST);
  EXPECT_EQ(fs.Names(), (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
}

}  // namespace
}  // namespace glyphwash
