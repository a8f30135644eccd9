// The progress report of listing, Apply and Rollback, and what stopping each
// of them part way leaves on disk and in the log.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/listing.h"
#include "renaming/apply_renames.h"
#include "renaming/rollback_renames.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::TempFolder;
using Names = std::vector<std::string>;

// Records every step and asks to stop once `stop_after` steps were reported.
class RecordingProgress : public WorkProgress {
 public:
  explicit RecordingProgress(std::size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}
  using StepSeen = std::tuple<std::size_t, std::size_t, std::u16string>;

  void Step(std::size_t done, std::size_t total, std::u16string_view current) override {
    steps.emplace_back(done, total, std::u16string(current));
  }
  bool Stopped() const override { return steps.size() >= stop_after_; }

  std::vector<StepSeen> steps;

 private:
  std::size_t stop_after_;
};

class StopAndProgressTest : public ::testing::Test {
 protected:
  std::u16string Folder() const { return folder_.Path16(); }
  // Files old0..old<n-1>, each proposed as new<i>.
  RenameRowStore MakeBatch(std::size_t n) {
    RenameRowStore rows;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string index = std::to_string(i);
      folder_.WriteFile("old" + index, index);
      EXPECT_TRUE(
          rows.Add(NameFromBytes("old" + index), NameFromBytes("new" + index), EntryKind::File)
              .ok());
    }
    return rows;
  }
  std::size_t Count(const char* prefix) const {
    std::size_t count = 0;
    for (const std::string& name : folder_.Names()) count += name.starts_with(prefix) ? 1 : 0;
    return count;
  }
  std::size_t RecordedInFile() {
    RenameLogFile reread(fs_, log_.Path());
    EXPECT_TRUE(reread.Load().ok());
    return reread.ReadRecord(Folder()).size();
  }

  TempFolder folder_;
  TempFolder data_;
  RealFileSystem fs_;
  RenameLogFile log_{fs_, NameFromBytes(data_.PathOf("glyphwash.log"))};
};

struct StopCase {
  const char* name;
  std::size_t rows;
  std::size_t stop_after;  // steps reported before the stop
};

class StoppedApplyTest : public StopAndProgressTest,
                         public ::testing::WithParamInterface<StopCase> {};

// The renames done are recorded, in the file too, and nothing else; the
// record rolls every one of them back.
TEST_P(StoppedApplyTest, RecordsExactlyWhatWasRenamedAndRollsItBack) {
  const StopCase& c = GetParam();
  RenameRowStore rows = MakeBatch(c.rows);
  RecordingProgress progress(c.stop_after);

  const CommandResult result = ApplyRenames(Folder(), rows, log_, fs_, &progress);

  EXPECT_EQ(result.messages, std::vector<UserMessage>{ApplyStoppedMessage(c.stop_after, c.rows)});
  EXPECT_EQ(Count("new"), c.stop_after);
  EXPECT_EQ(Count("old"), c.rows - c.stop_after);
  EXPECT_EQ(log_.ReadRecord(Folder()).size(), c.stop_after);
  EXPECT_EQ(RecordedInFile(), c.stop_after);
  EXPECT_EQ(result.availability.rollback, c.stop_after > 0);
  for (std::size_t i = 0; i < c.rows; ++i) {
    const std::string index = std::to_string(i);
    EXPECT_EQ(rows.At(i).name, NameFromBytes((i < c.stop_after ? "new" : "old") + index)) << i;
  }

  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(Count("old"), c.rows);
  EXPECT_FALSE(log_.HasRecord(Folder()));
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedApplyTest,
                         ::testing::Values(StopCase{"BeforeTheFirstRename", 5, 0},
                                           StopCase{"InTheMiddle", 5, 2},
                                           StopCase{"BeforeTheLastRename", 5, 4},
                                           // past the first batch of entries written ahead
                                           StopCase{"InTheSecondWrittenBatch", 600, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

class StoppedRollbackTest : public StopAndProgressTest,
                            public ::testing::WithParamInterface<StopCase> {};

// What went back leaves the record; what was not reached stays, and the next
// Rollback restores it.
TEST_P(StoppedRollbackTest, KeepsTheEntriesNotReached) {
  const StopCase& c = GetParam();
  RenameRowStore rows = MakeBatch(c.rows);
  ASSERT_TRUE(ApplyRenames(Folder(), rows, log_, fs_).messages.empty());
  RecordingProgress progress(c.stop_after);

  const CommandResult result = RollbackRenames(Folder(), log_, fs_, &progress);

  EXPECT_EQ(result.messages,
            std::vector<UserMessage>{RollbackStoppedMessage(c.stop_after, c.rows)});
  EXPECT_EQ(Count("old"), c.stop_after);
  EXPECT_EQ(log_.ReadRecord(Folder()).size(), c.rows - c.stop_after);
  EXPECT_EQ(RecordedInFile(), c.rows - c.stop_after);
  EXPECT_TRUE(result.availability.rollback);

  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(Count("old"), c.rows);
  EXPECT_FALSE(log_.HasRecord(Folder()));
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedRollbackTest,
                         ::testing::Values(StopCase{"BeforeTheFirstEntry", 5, 0},
                                           StopCase{"InTheMiddle", 5, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each step names the entry about to be worked on and counts those done
// before it; rows that rename nothing are not counted; the last step says
// all are done.
TEST_F(StopAndProgressTest, ApplyAndRollbackReportEachEntryBeforeIt) {
  RenameRowStore rows = MakeBatch(3);
  folder_.WriteFile("same", "");
  ASSERT_TRUE(rows.Add(u"same", u"same", EntryKind::File).ok());
  using Step = RecordingProgress::StepSeen;

  RecordingProgress applied;
  ASSERT_TRUE(ApplyRenames(Folder(), rows, log_, fs_, &applied).messages.empty());
  EXPECT_EQ(applied.steps,
            (std::vector<Step>{{0, 3, u"old0"}, {1, 3, u"old1"}, {2, 3, u"old2"}, {3, 3, u""}}));

  RecordingProgress restored;
  ASSERT_TRUE(RollbackRenames(Folder(), log_, fs_, &restored).messages.empty());
  EXPECT_EQ(restored.steps,
            (std::vector<Step>{{0, 3, u"new0"}, {1, 3, u"new1"}, {2, 3, u"new2"}, {3, 3, u""}}));
}

// A stopped listing shows nothing of the folder: half a folder would offer
// renames for entries the user has not seen.
TEST_F(StopAndProgressTest, AStoppedListingGivesNoRows) {
  MakeBatch(5);
  SubstTable table;
  RenameRowStore rows;

  RecordingProgress whole;
  const ListingResult listed = ListRenameRows(Folder(), table, false, false, fs_, rows, &whole);
  EXPECT_FALSE(listed.stopped);
  EXPECT_EQ(rows.Count(), 5u);
  ASSERT_EQ(whole.steps.size(), 5u);
  EXPECT_EQ(std::get<0>(whole.steps.back()), 4u);  // entries read before the last
  EXPECT_EQ(std::get<1>(whole.steps.back()), 0u);  // a listing knows no total

  RecordingProgress stopped(2);
  const ListingResult partial = ListRenameRows(Folder(), table, false, false, fs_, rows, &stopped);
  EXPECT_TRUE(partial.stopped);
  EXPECT_EQ(rows.Count(), 0u);
  EXPECT_FALSE(partial.availability.list);
  EXPECT_FALSE(partial.availability.rename);
}

}  // namespace
}  // namespace glyphwash
