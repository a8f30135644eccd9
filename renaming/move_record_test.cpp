#include "renaming/move_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/rollback_renames.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::TempFolder;
using Lines = std::vector<std::u16string>;

// A stick applied at one mount point and mounted again at another: its
// record moves along and rolls back there.
class MoveRecordTest : public ::testing::Test {
 protected:
  MoveRecordTest() {
    root_.MakeFolder("STICK1");
    root_.WriteFile("STICK1/Ete.txt", "1");
    root_.WriteFile("STICK1/Ana.txt", "2");
    log_.WriteEntry(Old(), {u"Ete.txt", u"\u00C9t\u00E9.txt"});
    log_.WriteEntry(Old(), {u"Ana.txt", u"\u00C1na.txt"});
    EXPECT_TRUE(log_.Save().ok());
  }
  std::u16string Old() const { return NameFromBytes(root_.PathOf("STICK")); }  // gone
  std::u16string New() const { return NameFromBytes(root_.PathOf("STICK1")); }
  std::vector<std::u16string> Texts(const std::vector<UserMessage>& messages) {
    std::vector<std::u16string> texts;
    for (const UserMessage& message : messages) texts.push_back(BoxText(message));
    return texts;
  }

  TempFolder root_;
  TempFolder data_;
  RealFileSystem fs_;
  RenameLogFile log_{fs_, NameFromBytes(data_.PathOf("glyphwash.log"))};
};

TEST_F(MoveRecordTest, TheRecordFollowsItsStickAndRollsBackThere) {
  EXPECT_EQ(MissingRecords(log_, fs_), (Lines{Old()}));
  EXPECT_TRUE(HoldsRecordedNames(log_, Old(), New(), fs_));
  EXPECT_TRUE(MoveRecord(Old(), New(), log_, fs_).empty());
  RenameLogFile reloaded(fs_, log_.Path());
  ASSERT_TRUE(reloaded.Load().ok());
  EXPECT_FALSE(reloaded.HasRecord(Old()));
  EXPECT_EQ(reloaded.ReadRecord(New()), (std::vector<LogEntry>{{u"Ete.txt", u"\u00C9t\u00E9.txt"},
                                                               {u"Ana.txt", u"\u00C1na.txt"}}));
  EXPECT_TRUE(RollbackRenames(New(), reloaded, fs_).messages.empty());
  EXPECT_EQ(root_.ReadFile("STICK1/\xC3\x89t\xC3\xA9.txt"), "1");
  EXPECT_EQ(root_.ReadFile("STICK1/\xC3\x81na.txt"), "2");
}

TEST_F(MoveRecordTest, RefusesWhatWouldMixRecords) {
  root_.MakeFolder("other");
  root_.WriteFile("other/unrelated.txt", "");
  log_.WriteEntry(NameFromBytes(root_.PathOf("busy")), {u"x", u"y"});
  root_.MakeFolder("busy");
  root_.WriteFile("busy/Ete.txt", "");
  ASSERT_TRUE(log_.Save().ok());

  EXPECT_EQ(Texts(MoveRecord(Old(), NameFromBytes(root_.PathOf("other")), log_, fs_)),
            (Lines{u"None of the names recorded for " + Old() + u" is in " +
                   NameFromBytes(root_.PathOf("other")) +
                   u".\rThe record is not this folder's; it stays where it is."}));
  EXPECT_EQ(Texts(MoveRecord(Old(), NameFromBytes(root_.PathOf("busy")), log_, fs_)),
            (Lines{u"Renames are recorded for " + NameFromBytes(root_.PathOf("busy")) +
                   u" already.\rRoll them back or delete their record first."}));
  EXPECT_EQ(Texts(MoveRecord(New(), Old(), log_, fs_)),
            (Lines{u"No renames are recorded for " + New()}));
  RenameLogFile reloaded(fs_, log_.Path());
  ASSERT_TRUE(reloaded.Load().ok());
  EXPECT_EQ(reloaded.ReadRecord(Old()).size(), 2u);
  // A record whose folder still exists is no one else's to take.
  EXPECT_EQ(MissingRecords(log_, fs_), (Lines{Old()}));
  EXPECT_FALSE(HoldsRecordedNames(log_, Old(), NameFromBytes(root_.PathOf("other")), fs_));
}

}  // namespace
}  // namespace glyphwash
