#include "renaming/rollback_renames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/apply_renames.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::FaultyFileSystem;
using testing::TempFolder;
using Lines = std::vector<std::u16string>;
using Entries = std::vector<LogEntry>;
using Names = std::vector<std::string>;

UserMessage Warning(std::u16string text) { return {UserMessage::Icon::Warning, std::move(text)}; }
// A line without "=", as the record hands it out.
LogEntry NotARename(std::u16string text) { return {std::move(text), {}, false}; }

class RollbackRenamesTest : public ::testing::Test {
 protected:
  std::u16string Folder() const { return folder_.Path16(); }
  // Records "new=old" as Apply would have.
  void Record(std::u16string_view new_name, std::u16string_view old_name) {
    log_.WriteEntry(Folder(), {new_name, old_name});
  }
  // Puts the record made in memory into the file, where commands read it.
  void Store() { ASSERT_TRUE(log_.Save().ok()); }
  std::unique_ptr<RenameLogFile> Reloaded() {
    auto log = std::make_unique<RenameLogFile>(real_, log_.Path());
    EXPECT_TRUE(log->Load().ok());
    return log;
  }

  TempFolder folder_;
  TempFolder data_;
  RealFileSystem real_;
  FaultyFileSystem fs_{real_};
  RenameLogFile log_{fs_, NameFromBytes(data_.PathOf("glyphwash.log"))};
};

TEST_F(RollbackRenamesTest, EntryWhoseFileIsGoneStaysAndIsCounted) {
  folder_.WriteFile("b1", "1");
  folder_.WriteFile("b3", "3");
  Record(u"b1", u"a1");
  Record(u"b2", u"a2");
  Record(u"b3", u"a3");
  Store();

  EXPECT_EQ(RollbackRenames(Folder(), log_, fs_).messages,
            (std::vector<UserMessage>{
                Warning(u"1 filenames were not restored\rNo such file or directory: 1")}));
  EXPECT_EQ(folder_.Names(), (Names{"a1", "a3"}));
  EXPECT_EQ(folder_.ReadFile("a3"), "3");
  EXPECT_EQ(log_.ReadRecord(Folder()), (Entries{{u"b2", u"a2"}}));
  EXPECT_EQ(Reloaded()->ReadRecord(Folder()), (Entries{{u"b2", u"a2"}}));
}

// A rename by link and unlink (media without RENAME_NOREPLACE) cut off
// between its steps leaves one file with both names. Rollback finishes it by
// dropping the new name -- only where both are that one file.
TEST_F(RollbackRenamesTest, BothNamesOfOneFileAreFinishedAsHalfARename) {
  folder_.WriteFile("old", "photo");
  ASSERT_EQ(link(folder_.PathOf("old").c_str(), folder_.PathOf("new").c_str()), 0);
  folder_.WriteFile("kept", "mine");
  folder_.WriteFile("taken", "someone else's");
  Record(u"new", u"old");
  Record(u"taken", u"kept");
  Store();

  EXPECT_EQ(RollbackRenames(Folder(), log_, fs_).messages,
            (std::vector<UserMessage>{Warning(u"1 filenames were not restored\rFile exists: 1")}));
  EXPECT_EQ(folder_.Names(), (Names{"kept", "old", "taken"}));
  EXPECT_EQ(folder_.ReadFile("old"), "photo");
  EXPECT_EQ(folder_.ReadFile("kept"), "mine");
  EXPECT_EQ(folder_.ReadFile("taken"), "someone else's");
  struct stat status {};
  ASSERT_EQ(stat(folder_.PathOf("old").c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 1u);
  EXPECT_EQ(Reloaded()->ReadRecord(Folder()), (Entries{{u"taken", u"kept"}}));
}

// A batch that renamed A to B and then C to A can only be undone over two
// passes: the first finds A taken.
TEST_F(RollbackRenamesTest, OrderDependentBatchNeedsASecondPass) {
  folder_.WriteFile("A", "a");
  folder_.WriteFile("C", "c");
  RenameRowStore rows;
  ASSERT_TRUE(rows.Add({u"A", u"B", EntryKind::File}).ok());
  ASSERT_TRUE(rows.Add({u"C", u"A", EntryKind::File}).ok());
  ASSERT_TRUE(ApplyRenames(Folder(), rows, log_, fs_).messages.empty());
  ASSERT_EQ(log_.ReadRecord(Folder()), (Entries{{u"B", u"A"}, {u"A", u"C"}}));

  const CommandResult first = RollbackRenames(Folder(), log_, fs_);
  EXPECT_EQ(first.messages,
            (std::vector<UserMessage>{Warning(u"1 filenames were not restored\rFile exists: 1")}));
  EXPECT_EQ(first.availability, (Availability{false, true, false}));  // Rollback again
  EXPECT_EQ(log_.ReadRecord(Folder()), (Entries{{u"B", u"A"}}));
  EXPECT_EQ(folder_.Names(), (Names{"B", "C"}));

  const CommandResult second = RollbackRenames(Folder(), log_, fs_);
  EXPECT_TRUE(second.messages.empty());
  EXPECT_EQ(second.availability, (Availability{false, false, false}));
  EXPECT_TRUE(log_.ListFolders().empty());
  EXPECT_EQ(folder_.ReadFile("A"), "a");
  EXPECT_EQ(folder_.ReadFile("C"), "c");
  EXPECT_TRUE(Reloaded()->ListFolders().empty());
}

TEST_F(RollbackRenamesTest, LineWithoutEqualsSignRenamesNothingAndIsCounted) {
  folder_.WriteFile("b", "B");
  folder_.WriteFile("junk", "J");
  log_.Parse("[" + folder_.Path() + "]\r\njunk\r\nb=a\r\n");
  Store();

  EXPECT_EQ(
      RollbackRenames(Folder(), log_, fs_).messages,
      (std::vector<UserMessage>{Warning(u"1 filenames were not restored\rNot a rename entry: 1")}));
  EXPECT_EQ(fs_.Count(FaultyFileSystem::Op::Rename), 1);
  EXPECT_EQ(folder_.Names(), (Names{"a", "junk"}));
  EXPECT_EQ(log_.ReadRecord(Folder()), (Entries{NotARename(u"junk")}));
}

TEST_F(RollbackRenamesTest, RenameBackNeverReplacesAnEntry) {
  folder_.WriteFile("new", "renamed");
  folder_.WriteFile("old", "someone else's");
  Record(u"new", u"old");
  Store();

  EXPECT_EQ(RollbackRenames(Folder(), log_, fs_).messages,
            (std::vector<UserMessage>{Warning(u"1 filenames were not restored\rFile exists: 1")}));
  EXPECT_EQ(folder_.ReadFile("new"), "renamed");
  EXPECT_EQ(folder_.ReadFile("old"), "someone else's");
  EXPECT_EQ(log_.ReadRecord(Folder()), (Entries{{u"new", u"old"}}));
}

// Entries whose new name is gone and whose old name is there again are back
// already -- a killed Rollback got that far, or a killed Apply recorded the
// entry but never renamed -- and leave the record without a warning. Where
// both names exist, nothing is known to be back, and the entry stays.
TEST_F(RollbackRenamesTest, EntriesFoundBackAlreadyCountAsRestored) {
  folder_.WriteFile("a1", "back already");
  folder_.WriteFile("b2", "renamed");
  Record(u"b1", u"a1");
  Record(u"b2", u"a2");
  Store();
  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(folder_.Names(), (Names{"a1", "a2"}));
  EXPECT_TRUE(Reloaded()->ListFolders().empty());

  folder_.WriteFile("b3", "renamed");
  folder_.WriteFile("a3", "someone else's");
  Record(u"b3", u"a3");
  Store();
  EXPECT_EQ(RollbackRenames(Folder(), log_, fs_).messages,
            (std::vector<UserMessage>{Warning(u"1 filenames were not restored\rFile exists: 1")}));
  EXPECT_EQ(Reloaded()->ReadRecord(Folder()), (Entries{{u"b3", u"a3"}}));
}

TEST_F(RollbackRenamesTest, FailedSaveIsReportedAndMemoryKeepsTheResult) {
  folder_.WriteFile("b", "B");
  Record(u"b", u"a");
  ASSERT_TRUE(log_.Save().ok());
  fs_.FailFrom(FaultyFileSystem::Op::WriteFileAtomic, 1, u"Input/output error");

  EXPECT_EQ(
      RollbackRenames(Folder(), log_, fs_).messages,
      (std::vector<UserMessage>{{UserMessage::Icon::Error, u"Cannot create file \"" + log_.Path() +
                                                               u"\". Input/output error"}}));
  EXPECT_EQ(folder_.Names(), (Names{"a"}));
  EXPECT_TRUE(log_.ListFolders().empty());
  EXPECT_EQ(Reloaded()->ReadRecord(Folder()), (Entries{{u"b", u"a"}}));  // the file is as it was
}

TEST_F(RollbackRenamesTest, OutOfMemorySavesWhatWentBackAndSaysSoInPlainWords) {
  folder_.WriteFile("b1", "1");
  folder_.WriteFile("b2", "2");
  Record(u"b1", u"a1");
  Record(u"b2", u"a2");
  Store();
  fs_.ThrowOnCall(FaultyFileSystem::Op::Rename, 2, [] { throw std::bad_alloc(); });

  EXPECT_EQ(RollbackRenames(Folder(), log_, fs_).messages,
            (std::vector<UserMessage>{{UserMessage::Icon::Error,
                                       u"The rollback stopped: the program ran out of memory.\r"
                                       u"Roll back again to restore the rest."}}));
  EXPECT_EQ(folder_.Names(), (Names{"a1", "b2"}));
  EXPECT_EQ(Reloaded()->ReadRecord(Folder()), (Entries{{u"b2", u"a2"}}));
}

TEST_F(RollbackRenamesTest, OtherFoldersAndEmptyRecordsAreLeftAlone) {
  folder_.WriteFile("b", "B");
  log_.WriteEntry(u"/elsewhere", {u"b", u"a"});
  Store();
  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());  // no record: nothing to do
  EXPECT_TRUE(RollbackRenames(u"", log_, fs_).messages.empty());
  EXPECT_EQ(fs_.Count(FaultyFileSystem::Op::Rename), 0);
  EXPECT_EQ(log_.ListFolders(), (Lines{u"/elsewhere"}));
  EXPECT_EQ(folder_.Names(), (Names{"b"}));
}

// Each undone entry leaves the record as it goes, so a large record rolls
// back in one pass.
TEST_F(RollbackRenamesTest, LargeRecordRollsBackCompletely) {
  constexpr int kCount = 2000;
  for (int i = 0; i < kCount; ++i) {
    const std::string n = std::to_string(i);
    folder_.WriteFile("new " + n, n);
    Record(NameFromBytes("new " + n), NameFromBytes("old " + n));
  }
  folder_.WriteFile("old 1500", "taken");
  Store();

  EXPECT_EQ(RollbackRenames(Folder(), log_, fs_).messages,
            (std::vector<UserMessage>{Warning(u"1 filenames were not restored\rFile exists: 1")}));
  EXPECT_EQ(log_.ReadRecord(Folder()), (Entries{{u"new 1500", u"old 1500"}}));
  EXPECT_EQ(folder_.ReadFile("old 0"), "0");
  EXPECT_EQ(folder_.ReadFile("old 1999"), "1999");
  EXPECT_EQ(folder_.Names().size(), static_cast<std::size_t>(kCount + 1));
}

}  // namespace
}  // namespace glyphwash
